// The windows on the offscreen platform, driven as a user would, with real transfers over
// loopback behind them; and the C exports as the client calls them. Screenshots go to the build
// folder's screenshots/.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "filexfer.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "service_fixture.h"
#include "ui/transfer_windows.h"

namespace jov::filexfer::testing {
namespace {

// A service whose observer is the real windows.
struct WindowedEndpoint {
    // Members are built in declaration order (id, address, folder, windows, service), so the
    // temporary folder exists before the windows and service take its downloads path. The windows
    // are the service's observer, and attach hands them the service in return. listen(0) lets the
    // system pick a free port on `address`.
    WindowedEndpoint(uint32_t id, const char* address)
        : id(id),
          address(address),
          windows(folder.path() + "/downloads", kDefaultMaxReceiveBytes),
          service({id, QHostAddress(QString::fromLatin1(address)), folder.path() + "/downloads",
                   kDefaultMaxReceiveBytes},
                  windows) {
        windows.attach(service);
        service.listen(0);
    }
    // Builds the record the other side adds for this endpoint. The port comes from the running
    // listener, so this is only meaningful after the constructor has called listen.
    Member asMember(const QString& name) const {
        return {id, QHostAddress(QString::fromLatin1(address)), service.port(), name};
    }
    uint32_t id;
    // Only the pointer is stored, so the caller's string must outlive the endpoint; the tests pass
    // literals.
    const char* address;
    QTemporaryDir folder;
    TransferWindows windows;
    TransferService service;
};

// Gathers the rows' texts top to bottom so whole lists can be compared at once.
QStringList itemTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
}

// Sends a drag-enter and then a drop to the centre of the window, as a user dragging files from a
// file manager would. Both events are delivered synchronously through sendEvent, so the stack
// QMimeData lives long enough. If the window does not accept the enter event, the ASSERT ends this
// helper before the drop.
void dropFiles(QWidget& window, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}

TEST(FileTransferWindows, SendWindowSendsChosenFilesToCheckedMembers) {
    WindowedEndpoint a(10, "127.0.0.2");
    Endpoint b(20, "127.0.0.3"), c(30, "127.0.0.4");
    for (Endpoint* peer : {&b, &c}) {
        // Each member is named from its ID, giving the two names the list check below expects.
        a.service.addMember(peer->asMember(QStringLiteral("成员%1").arg(peer->id)));
        peer->service.addMember(a.asMember(QStringLiteral("张三")));
        peer->answerOffers(true);
    }
    a.windows.showSendWindow();
    SendWindow& window = *a.windows.sendWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("发送文件"));
    auto* members = window.findChildren<QListWidget*>().at(0);
    // Member 20 is listed before 30, in the order of their IDs.
    EXPECT_EQ(itemTexts(*members), (QStringList{"成员20", "成员30"}));
    // With no files and no checked member there is nothing to send yet.
    EXPECT_FALSE(window.sendButton().isEnabled());

    QTemporaryDir source;
    window.addFiles({makeFile(source.path(), "议程.txt", 2000, 1)});
    dropFiles(window, {makeFile(source.path(), "slides.bin", 700'000, 2),
                       makeFile(source.path(), "议程.txt", 2000, 1)});  // listed once
    // The file added through addFiles and again by the drop counts once, so there are two files,
    // not three.
    EXPECT_EQ(window.files().size(), 2);
    // Only member 20 is checked, so member 30 must never see an offer.
    window.setMemberChecked(20, true);
    ASSERT_TRUE(window.sendButton().isEnabled());
    QTest::mouseClick(&window.sendButton(), Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] { return b.observer.done.size() == 2; }));
    ASSERT_TRUE(waitFor([&] {
        // row(1, i) is transfer 1, the first ID a's service hands out, and file i. Both rows must
        // reach their final state before their text is checked.
        return window.rows().count() == 2 && window.rows().row(1, 0)->finished() &&
               window.rows().row(1, 1)->finished();
    }));
    EXPECT_EQ(window.rows().row(1, 1)->statusText(), QStringLiteral("已发送"));
    EXPECT_EQ(window.rows().row(1, 1)->percent(), 100);
    EXPECT_EQ(b.savedNames(), (QStringList{"slides.bin", "议程.txt"}));
    EXPECT_TRUE(c.observer.offers.empty());
    // The chosen files are cleared once they have been sent.
    EXPECT_TRUE(window.files().isEmpty());
    jov::testing::saveScreenshot(window, "filexfer_send_window");

    // Members leaving are taken off the window at once.
    a.service.removeMember(30);
    // removeMember notifies the observer synchronously, so the list is already updated without any
    // waiting.
    EXPECT_EQ(itemTexts(*members), QStringList{"成员20"});
}

TEST(FileTransferWindows, IncomingQuestionIsAnsweredWithItsButtons) {
    struct Case {
        const char* name;
        bool accept;
        QString senderSees;
    };
    // Each case builds fresh endpoints, so transfer IDs start again at 1 and nothing carries over
    // between the two answers.
    const Case cases[] = {{"accept", true, QString()},
                          {"decline", false, QStringLiteral("对方拒绝接收")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Endpoint a(10, "127.0.0.2");
        WindowedEndpoint b(20, "127.0.0.3");
        a.service.addMember(b.asMember("B"));
        b.service.addMember(a.asMember(QStringLiteral("李四")));
        QTemporaryDir source;
        const QString path = makeFile(source.path(), "季度报表.xlsx", 300'000, 5);
        ASSERT_TRUE(a.service.sendFiles(b.id, {path}));
        ASSERT_TRUE(waitFor([&] { return b.windows.openQuestions().size() == 1; }));
        OfferDialog& question = *b.windows.openQuestions()[0];
        const QString text = question.findChildren<QLabel*>().at(0)->text();
        // The label shows the sender under the name b gave member 10 in its own member list, not a
        // name sent over the wire.
        EXPECT_TRUE(text.contains(QStringLiteral("李四"))) << text.toStdString();
        EXPECT_EQ(itemTexts(*question.findChild<QListWidget*>()),
                  QStringList{QStringLiteral("季度报表.xlsx  (293 KB)")});
        if (c.accept) jov::testing::saveScreenshot(question, "filexfer_offer_question");
        QTest::mouseClick(c.accept ? &question.acceptButton() : &question.declineButton(),
                          Qt::LeftButton);

        ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 1; }));
        if (c.accept) {
            EXPECT_EQ(a.observer.done.size(), 1u);
            ReceiveWindow& received = *b.windows.receiveWindow();
            // On b's side the incoming transfer is also ID 1, and the file is index 0.
            ASSERT_TRUE(waitFor([&] { return received.rows().row(1, 0)->finished(); }));
            EXPECT_EQ(received.rows().row(1, 0)->statusText(),
                      QStringLiteral("已保存为 季度报表.xlsx"));
            // The file is saved in the downloads folder under its own name, and its content is
            // identical to the source.
            EXPECT_EQ(sha256Of(b.folder.path() + "/downloads/季度报表.xlsx"), sha256Of(path));
            jov::testing::saveScreenshot(received, "filexfer_receive_window");
        } else {
            EXPECT_EQ(a.observer.failures(), std::vector<QString>{c.senderSees});
            // A declined offer creates no receive window at all.
            EXPECT_EQ(b.windows.receiveWindow(), nullptr);
        }
    }
}

TEST(FileTransferWindows, RefusedOfferIsANoticeInTheReceivingWindow) {
    Endpoint a(10, "127.0.0.2");
    WindowedEndpoint b(20, "127.0.0.3");
    a.service.addMember(b.asMember("B"));
    b.service.addMember(a.asMember(QStringLiteral("王五")));
    // The cap is lowered after construction; the incoming transfer reads it from the service's
    // settings when the offer arrives.
    b.service.setMaxReceiveBytes(1000);
    QTemporaryDir source;
    ASSERT_TRUE(a.service.sendFiles(b.id, {makeFile(source.path(), "big.bin", 5000)}));
    ASSERT_TRUE(waitFor([&] { return a.observer.ended() == 1; }));
    EXPECT_EQ(a.observer.failures()[0], QStringLiteral("文件超过对方的接收大小上限，对方已拒绝"));
    ASSERT_NE(b.windows.receiveWindow(), nullptr);
    // The notice gives the offered size in KB (5000 / 1024 = 4.88) and the cap in bytes (1000 B).
    EXPECT_TRUE(b.windows.receiveWindow()->notices().contains(
        QStringLiteral("王五 发来的文件共 4.88 KB，超过接收上限 1000 B")))
        << b.windows.receiveWindow()->notices().toStdString();
    // An offer refused by the size rule never reaches the user as a question.
    EXPECT_TRUE(b.windows.openQuestions().empty());
}

// Returns the first visible top-level widget with exactly this title; hidden windows with the same
// title are skipped.
QWidget* topLevelTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    }
    return nullptr;
}

TEST(FileTransferExports, TheClientsCallsSendAndReceiveThroughOneComponent) {
    // Before init, and with bad arguments, nothing happens.
    EXPECT_EQ(WvFile_AddPoint(20, "127.0.0.3", 7100, "x"), 0);
    EXPECT_EQ(WvFile_RemovePoint(20), 0);
    EXPECT_EQ(WvFile_SHOW(), 0);

    QTemporaryDir home;
    // Writes an XDG user-dirs.dirs in a temporary config home, so the download folder resolves to
    // a folder inside the temporary directory rather than the user's real one.
    QDir().mkpath(home.path() + "/config");
    QFile dirs(home.path() + "/config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + home.path().toUtf8() + "/下载\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("JOV_LOCAL_ADDRESS", "127.0.0.5");
    QTcpServer probe;  // a free port on that address
    ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.5"), 0));
    const quint16 port = probe.serverPort();
    probe.close();

    ASSERT_EQ(WvFile_init(5, port, "127.0.0.1"), 1);
    EXPECT_EQ(WvFile_init(5, port, "127.0.0.1"), 1);  // once is enough
    Endpoint peer(20, "127.0.0.3");
    peer.service.addMember({5, QHostAddress("127.0.0.5"), port, "me"});
    peer.answerOffers(true);
    EXPECT_EQ(WvFile_AddPoint(20, "127.0.0.3", peer.service.port(), "\xd5\xc5\xc8\xfd"),
              1);  // 张三 in GBK
    // A null name is accepted, but a null address or text that does not parse as an address
    // returns 0.
    EXPECT_EQ(WvFile_AddPoint(21, "127.0.0.9", 7100, nullptr), 1);
    EXPECT_EQ(WvFile_AddPoint(22, nullptr, 7100, "x"), 0);
    EXPECT_EQ(WvFile_AddPoint(23, "not an address", 7100, "x"), 0);
    EXPECT_EQ(WvFile_RemovePoint(21), 1);
    // Removing an ID that was never added still returns 1.
    EXPECT_EQ(WvFile_RemovePoint(99), 1);
    ASSERT_EQ(WvFile_SHOW(), 1);

    // The component's classes are its own copies, so the test finds its windows by what a
    // user sees: titles and texts.
    QWidget* send = topLevelTitled(QStringLiteral("发送文件"));
    ASSERT_NE(send, nullptr);
    // The GBK name passed to AddPoint is shown as readable text in the member list.
    EXPECT_EQ(itemTexts(*send->findChildren<QListWidget*>().at(0)), QStringList{"张三"});

    // The member sends to us: the question comes up, and "接收" saves into the download folder.
    QTemporaryDir source;
    ASSERT_TRUE(peer.service.sendFiles(5, {makeFile(source.path(), "notes.txt", 4321)}));
    QPushButton* accept = nullptr;
    // Polls until a visible question window exists and one of its buttons carries the accept text,
    // then keeps that button.
    ASSERT_TRUE(waitFor([&] {
        QWidget* question = topLevelTitled(QStringLiteral("接收文件"));
        for (auto* button :
             question ? question->findChildren<QPushButton*>() : QList<QPushButton*>()) {
            if (button->text() == QStringLiteral("接收")) accept = button;
        }
        return accept != nullptr;
    }));
    accept->click();
    ASSERT_TRUE(waitFor([&] { return peer.observer.done.size() == 1; }));
    // The file lands in the download folder named in user-dirs.dirs.
    EXPECT_EQ(QDir(home.path() + "/下载").entryList(QDir::Files), QStringList{"notes.txt"});
    // The component stays until the application goes (the sanitizer build checks that end).
}

}  // namespace
}  // namespace jov::filexfer::testing
