#include "UPreviaDaAtualizacao.h"

#include "Janela.h"
#include "ResumoDaAtualizacao.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFPreviaDaAtualizacao::TFPreviaDaAtualizacao(
    std::unique_ptr<TAtualizacaoEmSegundoPlano> previa, std::int32_t filial, OpcaoNlanc nlanc)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , MemPrevia(new QPlainTextEdit(this))
    , Progresso(new QProgressBar(this))
    , BtnConfirmar(new QPushButton(QStringLiteral("&Confirmar"), this))
    , BtnFechar(new QPushButton(QStringLiteral("&Fechar"), this))
    , emSegundoPlano_(std::move(previa))
    , andamento_(*Progresso)
{
    setObjectName("FPreviaDaAtualizacao");
    setWindowTitle(QStringLiteral("Prévia da atualização"));
    resize(640, 420);

    MemPrevia->setObjectName("MemPrevia");
    MemPrevia->setReadOnly(true);
    MemPrevia->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The columns line up only in a fixed-width font.
    MemPrevia->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemPrevia->setPlainText(QStringLiteral("Lendo as tabelas; nada será gravado..."));
    Progresso->setObjectName("Progresso");
    Progresso->setFormat(QStringLiteral("%v de %m"));
    BtnConfirmar->setObjectName("BtnConfirmar");
    BtnFechar->setObjectName("BtnFechar");
    // Enter closes: only a deliberate "Confirmar" starts the run.
    BtnConfirmar->setEnabled(false);
    BtnConfirmar->setAutoDefault(false);
    BtnFechar->setDefault(true);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Progresso, 1);
    botoes->addWidget(BtnConfirmar);
    botoes->addWidget(BtnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemPrevia);
    layout->addLayout(botoes);

    connect(BtnConfirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnFechar, &QPushButton::clicked, this, &TFPreviaDaAtualizacao::reject);
    connect(emSegundoPlano_.get(), &TAtualizacaoEmSegundoPlano::ProgressoMudou, &andamento_, &TAndamentoNaTela::Avancar);
    connect(emSegundoPlano_.get(), &TAtualizacaoEmSegundoPlano::Terminou, this, &TFPreviaDaAtualizacao::Terminou);

    CentrarNaTela(*this);
    emSegundoPlano_->Iniciar(filial, nlanc);
}

TFPreviaDaAtualizacao::~TFPreviaDaAtualizacao() = default;

void TFPreviaDaAtualizacao::reject()
{
    // The reading uses the program's connection: it ends before the window goes.
    switch (estado_) {
    case Estado::Lendo:
        estado_ = Estado::Fechando;
        BtnFechar->setEnabled(false);
        emSegundoPlano_->PedirParada();
        return;
    case Estado::Fechando:
        return;
    case Estado::Lida:
        QDialog::reject();
        return;
    }
}

void TFPreviaDaAtualizacao::Terminou(DesfechoDaAtualizacao desfecho)
{
    emSegundoPlano_->Aguardar();
    andamento_.Mostrar();
    const bool fechando = estado_ == Estado::Fechando;
    estado_ = Estado::Lida;
    if (fechando) {
        QDialog::reject();
        return;
    }
    ResumoDaAtualizacao resumo = emSegundoPlano_->Resumo();
    MemPrevia->setPlainText(QString::fromStdString(TextoDaPrevia(resumo)));
    Progresso->setVisible(false);
    BtnConfirmar->setEnabled(desfecho == DesfechoDaAtualizacao::Concluida);
    emit PreviaTerminada();
}
