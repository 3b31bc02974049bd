/*
 * Shows message boxes without blocking the caller: Abrir builds one, shows it and returns, and the
 * answer reaches depois later through the box's finished signal. MostrarMensagem and RelatarErro
 * fill in a one-button Caixa and hand it to AbrirCaixaDeUmBotao, which drops the answer, as OK is
 * the only one.
 */
#include "Mensagens.h"

#include <QMessageBox>
#include <QPushButton>

const QString kTituloAplicacao = QStringLiteral("Quorvel");

void TCaixasQt::Abrir(QWidget* dono, const Caixa& caixa, QObject* contexto, Depois depois)
{
    auto* box = new QMessageBox(dono);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(caixa.titulo);
    // Server messages and database texts are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(caixa.texto);
    switch (caixa.icone) {
    case Icone::Nenhum: box->setIcon(QMessageBox::NoIcon); break;
    case Icone::Parar: box->setIcon(QMessageBox::Critical); break;
    case Icone::Pergunta: box->setIcon(QMessageBox::Question); break;
    }
    QPushButton* sim = nullptr;
    if (caixa.botoes == Botoes::SimNao) {
        sim = box->addButton(QMessageBox::Yes);
        QPushButton* nao = box->addButton(QMessageBox::No);
        sim->setText(QStringLiteral("&Sim"));
        nao->setText(QStringLiteral("&Não"));
        box->setDefaultButton(caixa.padrao == Resposta::Nao ? nao : sim);
        // Escape or the title bar's close button counts as No, so dismissing a question never
        // agrees to it.
        box->setEscapeButton(nao);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    if (depois) {
        const bool pergunta = caixa.botoes == Botoes::SimNao;
        // With contexto as the receiver, Qt drops the connection when it is destroyed and depois
        // no longer runs; without one, the box stands in.
        QObject::connect(box, &QMessageBox::finished, contexto != nullptr ? contexto : box,
            [box, sim, pergunta, depois = std::move(depois)] {
                if (!pergunta)
                    depois(Resposta::Ok);
                else
                    depois(box->clickedButton() == sim ? Resposta::Sim : Resposta::Nao);
            });
    }
    // Application-modal, as exec() made it (open() would make a box without owner block nothing),
    // and finished comes from the window's own message loop.
    box->setModal(true);
    box->show();
}

namespace {

void AbrirCaixaDeUmBotao(TCaixasDeMensagem& caixas, const TCaixasDeMensagem::Caixa& caixa, QObject* contexto,
    std::function<void()> depois)
{
    TCaixasDeMensagem::Depois aoFechar;
    // Wrapped only when there is something to run: a lambda around an empty function would look
    // callable to Abrir and throw std::bad_function_call on closing.
    if (depois)
        aoFechar = [depois = std::move(depois)](TCaixasDeMensagem::Resposta) { depois(); };
    caixas.Abrir(nullptr, caixa, contexto, std::move(aoFechar));
}

} // namespace

void MostrarMensagem(TCaixasDeMensagem& caixas, const QString& mensagem, QObject* contexto, std::function<void()> depois)
{
    AbrirCaixaDeUmBotao(caixas, { kTituloAplicacao, mensagem, TCaixasDeMensagem::Icone::Nenhum }, contexto, std::move(depois));
}

void RelatarErro(TCaixasDeMensagem& caixas, const QString& mensagem, QObject* contexto, std::function<void()> depois)
{
    QString texto = mensagem;
    // Compares character codes: "Falha" ends in a letter, above '.', and becomes "Falha.";
    // "Falha!" stays, '!' being below it. The empty test comes first, as back() needs a character.
    if (!texto.isEmpty() && texto.back().unicode() > u'.')
        texto += u'.';
    AbrirCaixaDeUmBotao(caixas, { kTituloAplicacao, texto, TCaixasDeMensagem::Icone::Parar }, contexto, std::move(depois));
}
