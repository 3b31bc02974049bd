#pragma once

#include <QThread>

#include <functional>
#include <memory>

class QObject;

// The one way the window starts a thread of its own: corpo runs on it at once; depois, when
// given, runs afterwards on dono's thread, once corpo has returned, so that waiting for the
// thread there costs nothing.
std::unique_ptr<QThread> IniciarThread(
    std::function<void()> corpo, QObject* dono = nullptr, std::function<void()> depois = {});
