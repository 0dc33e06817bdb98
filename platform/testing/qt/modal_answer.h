// Answers a modal dialog from a test: the dialog runs its own event loop (exec()), so the test
// arranges beforehand that, once a dialog of the given type is the active modal one, `answer`
// is called with it (and closes it, for example with accept() or reject()).
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace jov::testing {

template <typename Dialog>
void answerNextModal(std::function<void(Dialog&)> answer, int timeoutMs = 30000) {
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, timeoutMs, answer] {
        *waited += timer->interval();
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

}  // namespace jov::testing
