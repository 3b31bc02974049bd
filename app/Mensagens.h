#pragma once

#include <QString>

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

    virtual ~TCaixasDeMensagem() = default;
    virtual Resposta Mostrar(QWidget* dono, const Caixa& caixa) = 0;
};

// Real Qt boxes.
class TCaixasQt : public TCaixasDeMensagem {
public:
    Resposta Mostrar(QWidget* dono, const Caixa& caixa) override;
};

extern const QString kTituloAplicacao;

// Start-up errors: the plain dialog, no icon, one OK button.
void MostrarMensagem(TCaixasDeMensagem& caixas, const QString& mensagem);
// Every later error: the stop icon, and a full stop added when the message needs one.
void RelatarErro(TCaixasDeMensagem& caixas, const QString& mensagem);
