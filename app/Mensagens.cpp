/*
 * Turns a Caixa into a modal Qt box and its closing into a Resposta. The two functions below fill
 * in title and icon and go through the interface, so they work with any implementation of it.
 */
#include "Mensagens.h"

#include <QMessageBox>
#include <QPushButton>

const QString kTituloAplicacao = QStringLiteral("Quorvel");

TCaixasDeMensagem::Resposta TCaixasQt::Mostrar(QWidget* dono, const Caixa& caixa)
{
    QMessageBox box(dono);
    box.setWindowTitle(caixa.titulo);
    // Server messages and database texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(caixa.texto);
    switch (caixa.icone) {
    case Icone::Nenhum: box.setIcon(QMessageBox::NoIcon); break;
    case Icone::Parar: box.setIcon(QMessageBox::Critical); break;
    case Icone::Pergunta: box.setIcon(QMessageBox::Question); break;
    }
    if (caixa.botoes == Botoes::SimNao) {
        QPushButton* sim = box.addButton(QMessageBox::Yes);
        QPushButton* nao = box.addButton(QMessageBox::No);
        sim->setText(QStringLiteral("&Sim"));
        nao->setText(QStringLiteral("&Não"));
        // Any padrao but Nao, the default Ok included, puts Enter on Sim.
        box.setDefaultButton(caixa.padrao == Resposta::Nao ? nao : sim);
        // Esc or closing the box counts as Nao.
        box.setEscapeButton(nao);
    } else {
        box.addButton(QMessageBox::Ok);
    }
    const int escolha = box.exec();
    if (caixa.botoes == Botoes::Ok)
        return Resposta::Ok;
    return escolha == QMessageBox::Yes ? Resposta::Sim : Resposta::Nao;
}

void MostrarMensagem(TCaixasDeMensagem& caixas, const QString& mensagem)
{
    caixas.Mostrar(nullptr, { kTituloAplicacao, mensagem, TCaixasDeMensagem::Icone::Nenhum });
}

void RelatarErro(TCaixasDeMensagem& caixas, const QString& mensagem)
{
    QString texto = mensagem;
    // Compares character codes: letters and digits come after '.' (46), so "Falhou" becomes
    // "Falhou.", while "Erro (5)" stays as it is, ')' being 41. The empty test comes first because
    // back() needs a character.
    if (!texto.isEmpty() && texto.back().unicode() > u'.')
        texto += u'.';
    caixas.Mostrar(nullptr, { kTituloAplicacao, texto, TCaixasDeMensagem::Icone::Parar });
}
