#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class QThread;

// Runs a step that talks to the server on a thread of its own while the UI thread keeps
// painting; a step that takes more than a moment shows a small "Conectando a <host>…" box.
// What the step raises is raised again here, on the UI thread.
class TEsperaPeloServidor {
public:
    TEsperaPeloServidor();
    // Waits for a step that was left running.
    ~TEsperaPeloServidor();
    TEsperaPeloServidor(const TEsperaPeloServidor&) = delete;
    TEsperaPeloServidor& operator=(const TEsperaPeloServidor&) = delete;

    // cancelar runs on the UI thread when the step is abandoned: it must make a blocked call
    // of the step fail (drop the link). A connect cannot be made to fail: a step still running
    // kMsAteSoltar after it was abandoned is left to end on its own (a TThreadSolta), and this
    // returns without its outcome. So the step must capture only what outlives the window's
    // calls: the window itself, the data module, or state it shares.
    void Executar(const QString& servidor, const std::function<void()>& passo, const std::function<void()>& cancelar);

    // The window is closing: the step should end without starting anything new.
    void Abandonar();
    // For the step: true once abandoned.
    bool Abandonada() const { return abandonada_; }
    bool EmCurso() const { return emCurso_; }

    static constexpr int kMsAteOAviso = 150;
    static constexpr int kMsAteSoltar = 2500;

private:
    bool emCurso_ = false;
    std::atomic<bool> abandonada_ { false };
    std::function<void()> cancelar_;
    QEventLoop* laco_ = nullptr;
    std::vector<std::unique_ptr<QThread>> soltas_;
};
