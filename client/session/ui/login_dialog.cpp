// The login dialog's controls.
#include "client/session/ui/login_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include "client/dialogs/ui/window_text.h"

namespace jov::client {

namespace {

// Fill colour handed to the balloon tips below.
constexpr uint32_t kWhite = 0xFFFFFF;

// The strip along the dialog's top: the program's icon and name on the title strip's colours.
class LoginBanner : public QWidget {
  public:
    // 54 pixels leaves the 32-pixel icon drawn at y 11 with 11 pixels above and below it (11 + 32
    // + 11).
    explicit LoginBanner(QWidget* parent) : QWidget(parent) { setFixedHeight(54); }

  protected:
    // Paints from back to front: the top-to-bottom gradient over the whole strip, then a 2-pixel
    // line along the bottom edge, then the icon, then the name, so each later layer covers the
    // earlier ones.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().topLeft(), rect().bottomLeft());
        fill.setColorAt(0, QColor(0x2b, 0x3e, 0x54));
        fill.setColorAt(1, QColor(0x21, 0x31, 0x45));
        p.fillRect(rect(), fill);
        p.fillRect(QRect(0, height() - 2, width(), 2), QColor(0x2f, 0x7f, 0xd0));
        const QIcon icon(QStringLiteral(":/jov/jov.png"));
        icon.paint(&p, QRect(16, 11, 32, 32));
        QFont name = font();
        name.setPixelSize(18);
        name.setBold(true);
        p.setFont(name);
        p.setPen(QColor(0xf2, 0xf6, 0xfa));
        // The text box stops 2 pixels short of the bottom so the name is centred over the strip
        // above the line; it starts at x 58, past the icon's right edge at 48, and ends 12 pixels
        // before the right edge (58 + width - 70).
        p.drawText(QRect(58, 0, width() - 70, height() - 2), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("JOV 视频会议"));
    }
};

// Empty or blank text gives 0. Any other text that toLongLong rejects gives INT64_MAX, so the
// login checks meet a number out of range: text put in from code past the validator, or more than
// 19 digits.
int64_t numberOf(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (ok) return value;
    // Too many digits for a number: certainly out of range.
    return text.trimmed().isEmpty() ? 0 : INT64_MAX;
}

}  // namespace

CLoginDlg::CLoginDlg(LoginDialogActions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setWindowTitle(QStringLiteral("用户登录"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The validator accepts zero to ten digits, so the field can be left empty, which fields()
    // turns into 0 through numberOf.
    number_ = new QLineEdit(QString::number(kInitialUserNumber), this);
    number_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), number_));
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    // The password's length is held to kPasswordLimit by GbkByteLimit while it is typed.
    password_->setValidator(new GbkByteLimit(kPasswordLimit, password_));
    server_ = new QComboBox(this);
    server_->setEditable(true);
    server_->addItem(QString::fromLatin1(kDefaultLanServer));
    server_->addItem(QString::fromLatin1(kDefaultPublicServer));
    server_->setCurrentIndex(0);
    // An address typed into the editable box is not added to the list, but fields() still reads
    // it, because it takes currentText().
    server_->setInsertPolicy(QComboBox::NoInsert);
    bandwidth_ = new QComboBox(this);
    bandwidth_->addItem(QStringLiteral("xDSL或局域网"));
    bandwidth_->addItem(QStringLiteral("MODEM拨号上网"));
    status_ = new QLabel(this);
    // Reserves one text line while the status is empty; the height is fixed once from sizeHint()
    // below, so a later status text fits without the dialog growing.
    status_->setMinimumHeight(status_->fontMetrics().height());

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->addRow(QStringLiteral("用户号码："), number_);
    form->addRow(QStringLiteral("用户口令："), password_);
    form->addRow(QStringLiteral("服务器地址："), server_);
    form->addRow(QStringLiteral("带宽设置："), bandwidth_);

    auto* line = new QFrame(this);  // the etched line
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    login_ = new QPushButton(QStringLiteral("登录"), this);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    register_ = new QPushButton(QStringLiteral("在线注册"), this);
    // Only the login button is a default button, so Enter presses login from any field.
    login_->setDefault(true);
    login_->setAutoDefault(true);
    exit_->setAutoDefault(false);
    register_->setAutoDefault(false);
    connect(login_, &QPushButton::clicked, this, &CLoginDlg::pressLogin);
    // Goes through the overridden reject(), so "退出" and Esc take the same path to the cancel
    // action.
    connect(exit_, &QPushButton::clicked, this, &CLoginDlg::reject);
    // "在线注册" has no action: accounts are made on the server.

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(register_);
    buttons->addStretch(1);
    buttons->addWidget(login_);
    buttons->addWidget(exit_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 14, 18, 14);
    body->setSpacing(10);
    body->addLayout(form);
    body->addWidget(line);
    body->addWidget(status_);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LoginBanner(this));
    layout->addLayout(body);
    setFixedWidth(330);
    // Must follow the whole layout, since sizeHint() is read once here and the height never
    // changes after.
    setFixedHeight(sizeHint().height());

    balloon_.Create(this);
    balloon_.SetFillColor(kWhite);
    balloon_.AddTool(number_, QStringLiteral("用户注册ID号（数字）"));
    balloon_.AddTool(password_, QStringLiteral("ID号所对应的口令"));
    balloon_.AddTool(server_, QStringLiteral("所要登录的SERVER"));

    // screen() can be null before the dialog is shown on one; then the dialog stays where the
    // system puts it.
    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - rect().center());
    }
    number_->setFocus();
}

CLoginDlg::~CLoginDlg() = default;

LoginDialogFields CLoginDlg::fields() const {
    // The server address is trimmed before conversion, so spaces around a typed address never
    // reach the login rules.
    return LoginDialogFields{numberOf(number_->text()), toGbk(password_->text()),
                             toGbk(server_->currentText().trimmed())};
}

void CLoginDlg::pressLogin() {
    // Without a login action the button does nothing.
    if (!actions_.login) return;
    if (!actions_.login(fields())) {
        // The checks refused the fields (and said why): show them as number 0, no password.
        number_->setText(QStringLiteral("0"));
        password_->clear();
    }
}

void CLoginDlg::editAgain() {
    number_->setFocus();
    // Selecting the whole number lets the next keystrokes replace it.
    number_->selectAll();
}

void CLoginDlg::reject() {
    // With a cancel action the dialog is not closed here; whatever the action does decides that.
    // Without one, Esc and "退出" close it as a plain QDialog.
    if (actions_.cancel) {
        actions_.cancel();
    } else {
        QDialog::reject();
    }
}

}  // namespace jov::client
