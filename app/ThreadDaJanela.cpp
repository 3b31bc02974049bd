#include "ThreadDaJanela.h"

std::unique_ptr<QThread> IniciarThread(std::function<void()> corpo, QObject* dono, std::function<void()> depois)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(corpo)));
    // Emitted on the new thread, so queued to dono's.
    if (dono != nullptr && depois)
        QObject::connect(thread.get(), &QThread::finished, dono, std::move(depois));
    thread->start();
    return thread;
}
