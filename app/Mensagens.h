#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// Message boxes, reached through this interface so that tests can script the answers.
class TCaixasDeMensagem {
public:
    enum class Icone { Nenhum, Parar, Pergunta };
    enum class Botoes { Ok, SimNao };
    enum class Resposta { Ok, Sim, Nao };

    struct Caixa {
        QString titulo;
        QString texto;
        Icone icone = Icone::Nenhum;
        Botoes botoes = Botoes::Ok;
        Resposta padrao = Resposta::Ok;
    };

    // What comes once the box is answered, on the window's thread.
    using Depois = std::function<void(Resposta)>;

    virtual ~TCaixasDeMensagem() = default;
    // Opens the box, modal, without a message loop of its own: depois, when given, runs once it
    // is answered, and never once contexto is gone. A box may be answered before Abrir returns.
    virtual void Abrir(QWidget* dono, const Caixa& caixa, QObject* contexto, Depois depois) = 0;
};

// Real Qt boxes.
class TCaixasQt : public TCaixasDeMensagem {
public:
    void Abrir(QWidget* dono, const Caixa& caixa, QObject* contexto, Depois depois) override;
};

extern const QString kTituloAplicacao;

// Start-up errors: the plain dialog, no icon, one OK button; depois runs once it is closed.
void MostrarMensagem(
    TCaixasDeMensagem& caixas, const QString& mensagem, QObject* contexto = nullptr, std::function<void()> depois = {});
// Every later error: the stop icon, and a full stop added when the message needs one.
void RelatarErro(
    TCaixasDeMensagem& caixas, const QString& mensagem, QObject* contexto = nullptr, std::function<void()> depois = {});
