// The create-meeting dialog.
#include "client/dialogs/ui/create_meeting_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/dialogs/dialog_checks.h"
#include "client/dialogs/ui/window_text.h"
#include "client/workspace/texts.h"

namespace jov::client {

namespace {

// This is a 0x00BBGGRR value with all three channels at 255, as SetFillColor expects.
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

CCreateMeeting::CCreateMeeting(Prompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setWindowTitle(QStringLiteral("创建会议"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    name_ = new QLineEdit(this);
    // The name is limited in GBK bytes, not characters. The introduction, a QTextEdit that takes
    // no validator, gets its own limiter attached below.
    name_->setValidator(new GbkByteLimit(kMeetingNameLimit, name_));
    introduction_ = new QTextEdit(this);
    introduction_->setAcceptRichText(false);
    // Tab moves on to the next control instead of inserting a tab character into the introduction.
    introduction_->setTabChangesFocus(true);
    // The field is four text lines high, plus 12 pixels for its frame and margins.
    introduction_->setFixedHeight(introduction_->fontMetrics().lineSpacing() * 4 + 12);
    new GbkTextLimit(introduction_, kIntroductionLimit);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->addRow(QStringLiteral("会议名称："), name_);
    form->addRow(QStringLiteral("会议简介："), introduction_);

    create_ = new QPushButton(QStringLiteral("创建会议"), this);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    create_->setDefault(true);
    create_->setAutoDefault(true);
    // Only the create button is auto-default, so Enter in the name field presses create, never
    // exit.
    exit_->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, &CCreateMeeting::pressCreate);
    connect(exit_, &QPushButton::clicked, this, &CCreateMeeting::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(create_);
    buttons->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(340);
    // The height is taken from the layout's hint only after the width is fixed at 340, so it is
    // computed for that width.
    setFixedHeight(sizeHint().height());

    // The balloon is made after the fields exist, at its default 100x60 size. AddTool then turns
    // on mouse tracking for each field and for this dialog, so the balloon can follow moves
    // without a button.
    balloon_.Create(this);
    balloon_.SetFillColor(kWhite);
    balloon_.AddTool(name_, QStringLiteral("会议室名称（最长15个汉字）"));
    balloon_.AddTool(introduction_, QStringLiteral("会议简介（最长30个汉字）"));

    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - rect().center());
    }
    name_->setFocus();
}

CCreateMeeting::~CCreateMeeting() = default;

std::string CCreateMeeting::introductionText() const {
    return gbkLines(*introduction_);
}

// Both texts reach the core as GBK; the introduction's line breaks become "\r\n" through
// introductionText.
void CCreateMeeting::pressCreate() {
    const std::string name = toGbk(name_->text());
    const std::string introduction = introductionText();
    const CreateMeetingProblem problem = checkCreateMeeting(name, introduction);
    switch (problem) {
        case CreateMeetingProblem::None:
            // The input is stored before accept, so entered() already holds it when the dialog's
            // caller resumes.
            result_ = CreateMeetingInput{name, introduction};
            accept();
            return;
        // A field that is too long clears both fields without any message and keeps the dialog
        // open.
        case CreateMeetingProblem::FieldTooLong:
            name_->clear();
            introduction_->clear();
            return;
        case CreateMeetingProblem::NameMissing:
        case CreateMeetingProblem::IntroductionMissing:
            // A missing name or introduction shows the core's message; the fields keep what was
            // typed.
            prompts_.tell(createMeetingMessage(problem), texts::kCaptionNotice);
            return;
    }
}

}  // namespace jov::client
