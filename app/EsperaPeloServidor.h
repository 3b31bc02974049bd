#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Runs a step that talks to the server on a thread of its own while the UI thread keeps
// painting; a step that takes more than a moment shows a small "Conectando a <host>…" box.
// What the step raises is raised again here, on the UI thread.
class TEsperaPeloServidor {
public:
    // cancelar runs on the UI thread when the step is abandoned: it must make a blocked call
    // of the step fail (drop the link).
    void Executar(const QString& servidor, const std::function<void()>& passo, const std::function<void()>& cancelar);

    // The window is closing: the step should end without starting anything new.
    void Abandonar();
    // For the step: true once abandoned.
    bool Abandonada() const { return abandonada_; }
    bool EmCurso() const { return emCurso_; }

    static constexpr int kMsAteOAviso = 150;

private:
    bool emCurso_ = false;
    std::atomic<bool> abandonada_ { false };
    std::function<void()> cancelar_;
};
