#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>

namespace owl::test {

// Runs Qt events until done() holds or timeout ms pass; answers done().
template <typename Done>
bool processUntil(Done done, int timeout = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

} // namespace owl::test
