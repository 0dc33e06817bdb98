// A receiving end in its own process for the two-process test: a service that accepts every
// offer of one member into a given folder and prints one line per event on standard output.
//   filexfer_receiver ADDRESS[:PORT] FOLDER SENDER_ID SENDER_ADDRESS [MAX_FILE_BYTES]
// Without a port it listens on one the system picks (and prints it).
// MAX_FILE_BYTES caps the size of any file this process writes (as a full disk would).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "transfer_service.h"

namespace {

using namespace jov::filexfer;

class PrintingObserver : public TransferObserver {
  public:
    TransferService* service = nullptr;

    void membersChanged() override {}
    void offerArrived(const OfferQuestion& question) override {
        std::printf("offer %zu\n", question.files.size());
        std::fflush(stdout);
        service->answer(question.transfer, true);
    }
    void offerWithdrawn(TransferId, const QString& why) override { say("withdrawn", 0, why); }
    void rowsAdded(const std::vector<FileRow>&) override {}
    void progressed(TransferId, FileIndex, uint64_t, double) override {}
    void fileDone(TransferId, FileIndex index, const QString& savedPath) override {
        QFile file(savedPath);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
        say("done", index, savedPath + " " + QString::fromLatin1(hash.result().toHex()));
    }
    void fileFailed(TransferId, FileIndex index, const QString& why) override {
        say("failed", index, why);
    }
    void notice(const QString& text) override { say("notice", 0, text); }

  private:
    static void say(const char* what, FileIndex index, const QString& text) {
        std::printf("%s %u %s\n", what, unsigned{index}, text.toUtf8().constData());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s ADDRESS[:PORT] FOLDER SENDER_ID SENDER_ADDRESS [MAX_FILE_BYTES]\n",
                     argv[0]);
        return 2;
    }
    if (argc > 5) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails instead of killing us
        const rlimit cap{std::strtoull(argv[5], nullptr, 10), std::strtoull(argv[5], nullptr, 10)};
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    const QStringList where = QString::fromLocal8Bit(argv[1]).split(u':');
    const quint16 port = where.size() > 1 ? where[1].toUShort() : 0;
    PrintingObserver observer;
    TransferService service(
        {2, QHostAddress(where[0]), QString::fromLocal8Bit(argv[2]), kDefaultMaxReceiveBytes},
        observer);
    observer.service = &service;
    service.addMember({static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                       QHostAddress(QString::fromLocal8Bit(argv[4])), 7100, "sender"});
    if (!service.listen(port)) {
        std::fprintf(stderr, "cannot listen on %s\n", argv[1]);
        return 1;
    }
    std::printf("listening %u\n", unsigned{service.port()});
    std::fflush(stdout);
    QTimer::singleShot(120000, &application, &QCoreApplication::quit);  // never outlives a test
    return application.exec();
}
