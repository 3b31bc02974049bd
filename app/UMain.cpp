#include "UMain.h"

#include "AberturaDaAtualizacao.h"
#include "Configuracao.h"
#include "DiarioNlanc.h"
#include "DisposicaoDaJanela.h"
#include "Janela.h"
#include "TextoVisivel.h"
#include "UPreviaDaAtualizacao.h"
#include "UTabelasNaoEncontradas.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString texto(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// What a step raised, given as the exception it is; nothing when it raised nothing.
void SeFalhou(const std::exception_ptr& erro, const std::function<void(const std::exception&)>& tratar)
{
    if (!erro)
        return;
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        tratar(e);
    }
}

QFrame* painel(QWidget* dono, int topo, int altura)
{
    auto* p = new QFrame(dono);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setGeometry(0, topo, 433, altura);
    return p;
}

QPushButton* botao(QWidget* dono, const QString& legenda, int esquerda)
{
    auto* b = new QPushButton(legenda, dono);
    b->setGeometry(esquerda, 8, 102, 24);
    // Like the speed buttons they stand for: reached by their Alt shortcut, never by Tab.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* rotulo(QWidget* dono, const QString& legenda, int topo)
{
    auto* l = new QLabel(legenda, dono);
    // Branch names come from the database: shown as they are, never as markup.
    l->setTextFormat(Qt::PlainText);
    QFont negrito = l->font();
    negrito.setBold(true);
    l->setFont(negrito);
    // One line of Arial's 11 pixels: the least it takes, grown to its font's line.
    l->setGeometry(7, topo, 419, 13);
    return l;
}

} // namespace

TFMain::TFMain(TDM& dm, TCaixasDeMensagem& caixas, std::vector<std::filesystem::path> pastasDosRegistros)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , dm_(dm)
    , caixas_(caixas)
    , pastasDosRegistros_(std::move(pastasDosRegistros))
{
    MontarControles();
    FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::MontarControles()
{
    setObjectName("FMain");
    setWindowTitle(QStringLiteral("Quorvel Versão 2.2.2.0"));
    setFont(FonteArial(11));
    setFixedSize(433, 258);

    Panel1 = painel(this, 0, 41);
    Panel2 = painel(this, 41, 176);
    Panel3 = painel(this, 217, 40);

    GroupBox1 = new QGroupBox(QStringLiteral(" Tabelas / Registro máximo "), Panel2);
    GroupBox1->setGeometry(8, 5, 417, 161);

    BtnSair = botao(Panel3, QStringLiteral("&Sair"), 322);
    BtnAtualizar = botao(Panel3, QStringLiteral("&Atualizar"), 217);

    LblFilial = rotulo(Panel1, QStringLiteral("Filial: "), 5);
    LblTabelas = rotulo(Panel1, QStringLiteral("Qtde tabelas: "), 22);

    ListTables = new QPlainTextEdit(GroupBox1);
    ListTables->setGeometry(8, 16, 400, 136);
    ListTables->setReadOnly(true);
    ListTables->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListTables->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    chkNumlanc = new QCheckBox(QStringLiteral("Atualizar NLanc"), Panel3);
    chkNumlanc->setGeometry(8, 12, 97, 17);
    chkNumlanc->setChecked(false);

    Progresso = new QProgressBar(Panel3);
    Progresso->setGeometry(111, 11, 100, 19);
    Progresso->setFormat(QStringLiteral("%v de %m"));
    Progresso->setVisible(false);
    andamento_ = std::make_unique<TAndamentoNaTela>(*Progresso, ListTables);
    // The places above are the least each control takes: its text may need more.
    new TDisposicaoDaJanela(*this);

    const std::pair<QObject*, const char*> nomes[] = {
        { Panel1, "Panel1" }, { Panel2, "Panel2" }, { Panel3, "Panel3" }, { GroupBox1, "GroupBox1" },
        { BtnSair, "BtnSair" }, { BtnAtualizar, "BtnAtualizar" }, { LblFilial, "LblFilial" },
        { LblTabelas, "LblTabelas" }, { ListTables, "ListTables" }, { chkNumlanc, "chkNumlanc" },
        { Progresso, "Progresso" },
    };
    for (const auto& [objeto, nome] : nomes)
        objeto->setObjectName(nome);

    connect(BtnSair, &QPushButton::clicked, this, &TFMain::BtnSairClick);
    connect(BtnAtualizar, &QPushButton::clicked, this, &TFMain::BtnAtualizarClick);

    // Beside the window's own controls, none of them changed: a shortcut of the window, and the
    // same command in the context menu of the button it precedes.
    AcaoPrevia = new QAction(QStringLiteral("&Prévia da atualização..."), this);
    AcaoPrevia->setObjectName("AcaoPrevia");
    AcaoPrevia->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    addAction(AcaoPrevia);
    BtnAtualizar->addAction(AcaoPrevia);
    BtnAtualizar->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(AcaoPrevia, &QAction::triggered, this, &TFMain::MostrarPrevia);

    CentrarNaTela(*this);
}

void TFMain::FormCreate()
{
    // The program's own directory is read here too, so that a failure there is shown.
    try {
        diarioNlanc_ = DiarioNlancDoIni(dm_.ArquivoIni());
        ini_ = LerConfiguracao(dm_.ArquivoIni());
        servidor_ = texto(ini_.servidor);
    } catch (const std::exception&) {
        // Told from the message loop, as the server's step's end is.
        QTimer::singleShot(0, this, [this, erro = std::current_exception()] { TerminarAbertura({ {}, erro }); });
        return;
    }
    Esperar<std::optional<std::string>>(
        [this] { return AbrirAtualizacao(dm_, ini_, diarioNlanc_); },
        [this](DesfechoDoPasso<std::optional<std::string>> desfecho) { TerminarAbertura(std::move(desfecho)); });
}

void TFMain::TerminarAbertura(DesfechoDoPasso<std::optional<std::string>> desfecho)
{
    // Closed before it ever showed: nothing is left to tell.
    if (estado_ == Estado::Fechando) {
        TerminarFechamento();
        return;
    }
    // A failed start-up has its error and no notice; one that went through may have a notice.
    const bool comAviso = desfecho.valor && *desfecho.valor;
    QString mensagem;
    SeFalhou(desfecho.erro, [&](const std::exception& e) { mensagem = texto(e.what()); });
    if (comAviso)
        mensagem = texto(**desfecho.valor);
    if (desfecho.erro || comAviso)
        MostrarMensagem(caixas_, mensagem, this, [this] { MostrarJanela(); });
    else
        MostrarJanela();
}

void TFMain::MostrarJanela()
{
    show();
    FormShow();
}

void TFMain::MudarEstado(Estado novo)
{
    estado_ = novo;
    BtnAtualizar->setEnabled(novo == Estado::Livre);
}

template <class T>
void TFMain::Esperar(std::function<T()> passo, std::function<void(DesfechoDoPasso<T>)> depois)
{
    MudarEstado(Estado::Esperando);
    espera_.Iniciar<T>(servidor_, std::move(passo),
        [this, depois = std::move(depois)](DesfechoDoPasso<T> desfecho) {
            if (estado_ == Estado::Esperando)
                MudarEstado(Estado::Livre);
            depois(std::move(desfecho));
        });
}

void TFMain::FormShow()
{
    // The database's texts stay on their line: a line break in one would read as another entry.
    LblFilial->setText(
        "Filial: " + texto(dm_.QFilialfilial_id.AsString()) + " - " + texto(TextoVisivel(dm_.QFilialnome.AsString())));
    AtualizarContagem();
    // One addition for the whole listing: the memo lays out each addition on its own.
    QStringList linhas;
    std::optional<QString> erro;
    try {
        for (dm_.QSeq.first(); !dm_.QSeq.eof(); dm_.QSeq.next()) {
            // Upper-cased before its escapes, which stay as they are ("\n", not "\N").
            const QString nome = texto(dm_.QSeq.field("nome_arquivo").toText()).toUpper();
            linhas << texto(TextoVisivel(nome.toStdString())) + " - "
                    + texto(TextoVisivel(dm_.QSeq.field("sequencia").toText()));
        }
    } catch (const std::exception& e) {
        erro = texto(e.what());
    }
    if (!linhas.isEmpty())
        ListTables->appendPlainText(linhas.join('\n'));
    // The listing is read from its first entry.
    ListTables->moveCursor(QTextCursor::Start);
    if (erro)
        RelatarErro(caixas_, *erro, this, [this] { emit Aberta(); });
    else
        emit Aberta();
}

void TFMain::AtualizarContagem()
{
    LblTabelas->setText("Qtde tabelas: " + QString::number(dm_.QSeq.recordCount()));
}

void TFMain::BtnSairClick()
{
    // The program ends when its window closes.
    close();
}

void TFMain::closeEvent(QCloseEvent* evento)
{
    switch (estado_) {
    case Estado::NaPrevia:
        // The preview's window goes first; its reading stops as a run's does.
        MudarEstado(Estado::Fechando);
        previa_->reject();
        evento->ignore();
        return;
    case Estado::Esperando:
        // Waiting on the server before a run: nothing has been written, so the window goes at
        // once and the program ends when the wait does.
        MudarEstado(Estado::Fechando);
        hide();
        parada_.Pedir();
        espera_.Abandonar();
        evento->ignore();
        return;
    case Estado::Executando:
        // A run's thread uses the connection that goes with the program: stop it first,
        // and close once it has ended, with the window still painting meanwhile.
        MudarEstado(Estado::Fechando);
        parada_.Pedir();
        AcompanharOFim();
        evento->ignore();
        return;
    case Estado::Fechando:
        // What was under way is stopping already, and closes the window when it has.
        evento->ignore();
        return;
    case Estado::Livre:
    case Estado::Perguntando:
        break;
    }
    // An answer that comes after the window has closed starts nothing.
    MudarEstado(Estado::Livre);
    evento->accept();
    emit Fechada();
}

void TFMain::TerminarFechamento()
{
    MudarEstado(Estado::Livre);
    close();
}

void TFMain::BtnAtualizarClick()
{
    if (estado_ != Estado::Livre)
        return;
    PrepararAtualizacao(false);
    VerificarFilial([this](std::int32_t filial) { IniciarAtualizacao(filial); });
}

void TFMain::PrepararAtualizacao(bool previa)
{
    PedidoDaAtualizacao pedido;
    pedido.previa = previa;
    pedido.nlanc = chkNumlanc->isChecked() ? OpcaoNlanc::Ajustar : OpcaoNlanc::NaoAjustar;
    pedido.rapido = ini_.rapido;
    pedido.descer = ini_.descer;
    emSegundoPlano_ = std::make_unique<TAtualizacaoEmSegundoPlano>(
        dm_, ini_, diarioNlanc_, pedido, pastasDosRegistros_, parada_);
}

void TFMain::VerificarFilial(std::function<void(std::int32_t filial)> depois)
{
    Esperar<std::int32_t>([vida = emSegundoPlano_->Vida()] { return vida->ConferirFilial(); },
        [this, vida = emSegundoPlano_->Vida(), depois = std::move(depois)](const DesfechoDoPasso<std::int32_t>& desfecho) {
            FilialVerificada(*vida, desfecho, depois);
        });
}

void TFMain::FilialVerificada(TVidaDaAtualizacao& vida, const DesfechoDoPasso<std::int32_t>& desfecho,
    const std::function<void(std::int32_t filial)>& depois)
{
    // Closing comes first: an abandoned step has neither branch nor error. A record that cannot be
    // written leaves the window's texts as they are: there is nowhere to say it. A preview leaves
    // none.
    if (estado_ == Estado::Fechando) {
        vida.Encerrar(DesfechoDaAtualizacao::Parada, {});
        emSegundoPlano_.reset();
        TerminarFechamento();
        return;
    }
    if (desfecho.erro) {
        SeFalhou(desfecho.erro, [&](const std::exception& e) {
            vida.Encerrar(vida.AntesDaAtualizacao(e));
            emSegundoPlano_.reset();
            RelatarErro(caixas_, texto(e.what()));
        });
        return;
    }
    depois(*desfecho.valor);
}

void TFMain::MostrarPrevia()
{
    if (estado_ != Estado::Livre)
        return;
    PrepararAtualizacao(true);
    VerificarFilial([this](std::int32_t filial) { AbrirPrevia(filial); });
}

void TFMain::AbrirPrevia(std::int32_t filial)
{
    previa_ = std::make_unique<TFPreviaDaAtualizacao>(std::move(emSegundoPlano_), filial,
        chkNumlanc->isChecked() ? OpcaoNlanc::Ajustar : OpcaoNlanc::NaoAjustar);
    previa_->setModal(true);
    // From the message loop, as a modal window's end always came: the window's own closing may
    // be what closed it.
    connect(
        previa_.get(), &QDialog::finished, this,
        [this](int resultado) { PreviaFechada(resultado == QDialog::Accepted); }, Qt::QueuedConnection);
    MudarEstado(Estado::NaPrevia);
    previa_->show();
}

void TFMain::PreviaFechada(bool confirmada)
{
    previa_.reset();
    if (estado_ == Estado::Fechando) {
        TerminarFechamento();
        return;
    }
    MudarEstado(Estado::Livre);
    // The normal run, from its branch check and its NLanc question on.
    if (confirmada)
        BtnAtualizarClick();
}

void TFMain::IniciarAtualizacao(std::int32_t filial)
{
    ListTables->clear();
    if (!chkNumlanc->isChecked()) {
        ComecarAtualizacao(filial, OpcaoNlanc::NaoAjustar);
        return;
    }
    MudarEstado(Estado::Perguntando);
    caixas_.Abrir(this,
        { QStringLiteral("Atenção"), QStringLiteral("Deseja Realmente Ajustar a Nlanc?"),
            TCaixasDeMensagem::Icone::Pergunta, TCaixasDeMensagem::Botoes::SimNao, TCaixasDeMensagem::Resposta::Sim },
        this, [this](TCaixasDeMensagem::Resposta resposta) { NlancRespondida(resposta); });
}

void TFMain::NlancRespondida(TCaixasDeMensagem::Resposta resposta)
{
    // The window closed while the question was open.
    if (estado_ != Estado::Perguntando)
        return;
    const OpcaoNlanc nlanc = resposta == TCaixasDeMensagem::Resposta::Sim ? OpcaoNlanc::Ajustar : OpcaoNlanc::Cancelada;
    // The box may have stayed open past the session's wait_timeout: the link is checked again, as
    // before the question, and connected again if the server has dropped it.
    VerificarFilial([this, nlanc](std::int32_t deNovo) { ComecarAtualizacao(deNovo, nlanc); });
}

void TFMain::ComecarAtualizacao(std::int32_t filial, OpcaoNlanc nlanc)
{
    connect(emSegundoPlano_.get(), &TAtualizacaoEmSegundoPlano::LinhaAnotada, andamento_.get(), &TAndamentoNaTela::Anotar);
    connect(emSegundoPlano_.get(), &TAtualizacaoEmSegundoPlano::ProgressoMudou, andamento_.get(), &TAndamentoNaTela::Avancar);
    connect(emSegundoPlano_.get(), &TAtualizacaoEmSegundoPlano::AvisoRecebido, this, &TFMain::AvisoDaAtualizacao);
    connect(emSegundoPlano_.get(), &TAtualizacaoEmSegundoPlano::Terminou, this, &TFMain::AtualizacaoTerminou);

    Progresso->setValue(0);
    Progresso->setVisible(true);
    MudarEstado(Estado::Executando);
    emSegundoPlano_->Iniciar(filial, nlanc);
}

void TFMain::AvisoDaAtualizacao(const QString& aviso)
{
    // The lines written before it are on screen when it shows; the run goes on meanwhile.
    andamento_->Mostrar();
    MostrarMensagem(caixas_, aviso);
}

void TFMain::AtualizacaoTerminou(
    DesfechoDaAtualizacao desfecho, const QStringList& naoEncontradas, const QString& erro)
{
    emSegundoPlano_->Aguardar();
    andamento_->Mostrar();
    Progresso->setVisible(false);
    vigiaDoFim_.stop();
    if (avisoDoFim_)
        avisoDoFim_->hide();
    // A run stopped for closing has nobody left to tell; an error is told even then (the NLanc
    // block's, say, which a closing window waits for, and which may say where nlanc's rows are).
    if (desfecho == DesfechoDaAtualizacao::Falhou) {
        RelatarErro(caixas_, erro, this, [this] { DepoisDaAtualizacao(); });
        return;
    }
    if (estado_ != Estado::Fechando && desfecho == DesfechoDaAtualizacao::Concluida) {
        AtualizarContagem();
        if (!naoEncontradas.isEmpty()) {
            MostrarNaoEncontradas(naoEncontradas);
            return;
        }
    }
    DepoisDaAtualizacao();
}

void TFMain::MostrarNaoEncontradas(const QStringList& nomes)
{
    QString lista;
    for (const QString& nome : nomes)
        lista += nome + '\n';
    naoEncontradas_ = std::make_unique<TFTabelasNaoEncontradas>();
    naoEncontradas_->MemNaoEncontradas->appendPlainText(lista);
    naoEncontradas_->setModal(true);
    // From the message loop, as a modal window's end always came.
    connect(naoEncontradas_.get(), &QDialog::finished, this, &TFMain::NaoEncontradasFechada, Qt::QueuedConnection);
    naoEncontradas_->show();
}

void TFMain::NaoEncontradasFechada()
{
    naoEncontradas_.reset();
    DepoisDaAtualizacao();
}

void TFMain::DepoisDaAtualizacao()
{
    emSegundoPlano_.reset();
    const bool fechando = estado_ == Estado::Fechando;
    MudarEstado(Estado::Livre);
    emit AtualizacaoTerminada();
    if (fechando)
        close();
}

void TFMain::AcompanharOFim()
{
    if (!avisoDoFim_) {
        avisoDoFim_ = std::make_unique<QLabel>(
            QStringLiteral("Terminando o ajuste da Nlanc, que não pode ser interrompido.\n"
                           "O Quorvel fecha em seguida…"),
            nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        avisoDoFim_->setObjectName("AvisoDeTermino");
        avisoDoFim_->setWindowTitle(QStringLiteral("Quorvel"));
        avisoDoFim_->setTextFormat(Qt::PlainText);
        avisoDoFim_->setFont(FonteArial(13));
        avisoDoFim_->setMargin(12);
        avisoDoFim_->setFrameStyle(QFrame::Box | QFrame::Plain);
        avisoDoFim_->adjustSize();
        CentrarNaTela(*avisoDoFim_);
        vigiaDoFim_.setInterval(100);
        connect(&vigiaDoFim_, &QTimer::timeout, this, &TFMain::VigiarOFim);
    }
    // Only the block that must finish is announced; a run stopped elsewhere ends within seconds.
    avisoDoFim_->setVisible(emSegundoPlano_->NoInseparavel());
    vigiaDoFim_.start();
}

void TFMain::VigiarOFim()
{
    if (EmAtualizacao())
        avisoDoFim_->setVisible(emSegundoPlano_->NoInseparavel());
}
