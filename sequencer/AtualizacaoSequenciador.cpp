#include "AtualizacaoSequenciador.h"

#include "AjusteNlanc.h"
#include "AutocommitOff.h"
#include "Catalogo.h"
#include "Erros.h"
#include "EscritaEmLote.h"
#include "LeituraEmLote.h"
#include "TextoVisivel.h"
#include "Transaction.h"
#include "TravaDaAtualizacao.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

std::string maiusculas(std::string texto)
{
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

std::string valores(const std::string& Tabela, const std::string& Valor)
{
    return "values(\"" + Tabela + "\",\"" + Valor + "\")";
}

// The three places a counter can go, each with its own REPLACE text.
struct Destinos {
    static TAtualizacaoSequenciador::Entrada Sequenciador(const std::string& nome)
    {
        return { "sequenciador", nome, "replace into sequenciador(nome_arquivo,sequencia) " };
    }
    static TAtualizacaoSequenciador::Entrada Sequenciador64(const std::string& nome)
    {
        return { "sequenciador64", nome, "replace into sequenciador64 (nome_arquivo, sequencia) " };
    }
    static TAtualizacaoSequenciador::Entrada Paf64(const std::string& Tabela)
    {
        return { "sequenciador64", TabelaEfetiva(Tabela), "replace into sequenciador64(nome_arquivo,sequencia) " };
    }
};

// Where a counter goes; for a PAF table as the sequencer's layout says (UsaSequenciador64).
TAtualizacaoSequenciador::Entrada destino(const std::string& Tabela, bool em64, bool pafEm64)
{
    if (em64)
        return Destinos::Sequenciador64(Tabela);
    if (TabelaPaf(Tabela) && pafEm64)
        return Destinos::Paf64(Tabela);
    return Destinos::Sequenciador(Tabela);
}

// An entry's old value as the log and the messages show it.
std::string valorNoLog(const std::optional<std::string>& v)
{
    return !v ? "(sem registro)" : *v == "\\N" ? "NULL" : TextoVisivel(*v);
}

std::string chave(const TAtualizacaoSequenciador::Entrada& e)
{
    return e.tabela + "/" + e.nome;
}

// What the entry held when the table's reading began; null when it was not read.
const std::optional<std::string>* leituraDe(const TAtualizacaoSequenciador::Leitura& antes,
    const TAtualizacaoSequenciador::Entrada& entrada)
{
    const auto lida = std::find_if(antes.begin(), antes.end(), [&](const auto& par) { return par.first == chave(entrada); });
    return lida == antes.end() ? nullptr : &lida->second;
}

// What a select of one entry's sequencia found: nothing without a row, "\N" for NULL.
std::optional<std::string> valorDaEntrada(const ResultRows& r)
{
    if (r.rows.empty())
        return std::nullopt;
    const Value& v = r.rows[0].at(0);
    return v.isNull() ? std::string("\\N") : v.toText();
}

ContadorDaTabela contador(const std::string& Tabela, ContadorDaTabela::Situacao situacao,
    const TAtualizacaoSequenciador::Entrada& entrada, std::optional<std::string> antigo, std::int64_t novo)
{
    if (antigo == "\\N")
        antigo = "NULL";
    return { Tabela, situacao, entrada.tabela, entrada.nome, std::move(antigo), novo, {} };
}

// However a run or a preview ends, nothing of it is left marked as under way.
class FimDaParada {
public:
    explicit FimDaParada(TParada& parada) : parada_(parada) {}
    ~FimDaParada() { parada_.Encerrar(); }
    FimDaParada(const FimDaParada&) = delete;
    FimDaParada& operator=(const FimDaParada&) = delete;

private:
    TParada& parada_;
};

} // namespace

TAtualizacaoSequenciador::TAtualizacaoSequenciador(TDM& dm, std::int32_t filial, TObservadorDaAtualizacao& observador,
    TDiarioNlanc diarioNlanc)
    : dm_(dm)
    , filial_(filial)
    , observador_(observador)
    , ultimaChave_(dm, filial)
    , diario_(std::move(diarioNlanc))
    , parada_(dm)
    , motores_(dm.Conexao)
{
}

ResultadoDaAtualizacao TAtualizacaoSequenciador::Executar(OpcaoNlanc nlanc)
{
    ResultadoDaAtualizacao resultado;
    const FimDaParada fim(parada_);
    parada_.PermitirCancelamento();
    if (parada_.Pedida())
        return resultado;
    TTravaDaAtualizacao trava(dm_);
    trava.Adquirir();
    RecuperarNlanc();
    if (!AjustarNlanc(nlanc))
        return resultado;

    Anotar("Iniciando atualização de registros...");
    Anotar("");

    // Read with autocommit, so that the share locks go with each statement.
    entradas_.Ler(dm_.Conexao);
    // Each counter's check and write are then one transaction, begun by the check's locking read.
    AutocommitOff semAutocommit(dm_.Conexao);
    const bool todas = ultimaChave_.ModoRapido() ? AtualizarEmLote(semAutocommit, resultado)
                                                 : PercorrerTabelas([&](const std::string& nome, bool em64) {
                                                       AtualizarOuAnotarFalha(semAutocommit, nome, em64, resultado);
                                                       return true;
                                                   });
    if (!todas)
        return resultado;
    semAutocommit.restore();

    Anotar("Atualização concluída.");
    dm_.QSeq.refresh();
    resultado.concluida = true;
    return resultado;
}

bool TAtualizacaoSequenciador::PercorrerTabelas(const std::function<bool(const std::string&, bool)>& passo)
{
    for (std::size_t i = 0; i < kTotalDeTabelas; ++i) {
        if (parada_.Pedida())
            return false;
        observador_.Progresso(i + 1, kTotalDeTabelas);
        const NomeDoCatalogo nome = NomeNaOrdem(i);
        if (!passo(std::string(nome.nome), nome.em64))
            return false;
    }
    return true;
}

bool TAtualizacaoSequenciador::AtualizarEmLote(AutocommitOff& semAutocommit, ResultadoDaAtualizacao& resultado)
{
    TLeituraEmLote leitura(dm_.Conexao, ultimaChave_);
    std::vector<TLeituraEmLote::Tabela> lidas = leitura.Ler();
    for (std::size_t i = 0; i < kTotalDeTabelas;) {
        if (parada_.Pedida())
            return false;
        const std::vector<Assentada> lote = ProximoLote(i, lidas, leitura);
        if (lote.empty()) {
            AtualizarSozinha(semAutocommit, i++, resultado, 0);
            continue;
        }
        if (lote.front().semLote) {
            if (!GravarSemLote(semAutocommit, lote.front()))
                AtualizarSozinha(semAutocommit, i, resultado, 1);
            ++i;
            continue;
        }
        const auto gravadas = GravarJuntas(semAutocommit, lote);
        if (!gravadas) {
            // Each counter then goes alone, its table read again, as in the default mode.
            for (const Assentada& a : lote) {
                if (a.valor)
                    lidas[a.posicao].situacao = TLeituraEmLote::Tabela::Situacao::PorTabela;
            }
            continue;
        }
        std::size_t escritas = 0;
        for (const Assentada& a : lote) {
            if (a.valor && escritas++ == *gravadas)
                break;
            Anunciar(a, resultado);
            i = a.posicao + 1;
        }
        // A counter that the batch left because its entry moved since its reading: its table is
        // read again, as after a table's first try.
        if (i <= lote.back().posicao)
            AtualizarSozinha(semAutocommit, i++, resultado, 1);
    }
    return true;
}

std::vector<TAtualizacaoSequenciador::Assentada> TAtualizacaoSequenciador::ProximoLote(
    std::size_t posicao, const std::vector<TLeituraEmLote::Tabela>& lidas, const TLeituraEmLote& leitura)
{
    std::vector<Assentada> lote;
    for (std::size_t j = posicao; j < kTotalDeTabelas; ++j) {
        auto assentada = Assentar(j, lidas[j], leitura);
        if (!assentada)
            break;
        if (assentada->semLote) {
            if (lote.empty())
                lote.push_back(std::move(*assentada));
            break;
        }
        lote.push_back(std::move(*assentada));
    }
    return lote;
}

bool TAtualizacaoSequenciador::GravarSemLote(AutocommitOff& semAutocommit, const Assentada& a)
{
    observador_.Progresso(a.posicao + 1, kTotalDeTabelas);
    try {
        const Leitura antes { { chave(a.entrada), a.antes } };
        const Escrita escrita = GravarSeNaoMudou(semAutocommit, a.entrada, *a.valor, antes);
        if (escrita == Escrita::EntradaMudou)
            return false;
        AnunciarGravada(a.tabela, escrita, a.entrada, a.antes, *a.valor);
        return true;
    } catch (const std::exception& e) {
        observador_.Tabela({ a.tabela, ContadorDaTabela::Situacao::Falhou, {}, {}, {}, 0, e.what() });
        throw;
    }
}

std::optional<std::size_t> TAtualizacaoSequenciador::GravarJuntas(
    AutocommitOff& semAutocommit, const std::vector<Assentada>& lote)
{
    std::vector<TEscritaEmLote::Escrita> escritas;
    for (const Assentada& a : lote) {
        // A counter kept is checked with the others, and not written.
        if (a.valor)
            escritas.push_back({ a.entrada.tabela, a.entrada.nome, a.antes,
                a.manter ? std::string() : a.entrada.replace + valores(a.entrada.nome, std::to_string(*a.valor)) });
    }
    if (escritas.empty())
        return 0;
    return TEscritaEmLote(dm_.Conexao, semAutocommit).Gravar(escritas);
}

void TAtualizacaoSequenciador::AtualizarSozinha(
    AutocommitOff& semAutocommit, std::size_t posicao, ResultadoDaAtualizacao& resultado, int primeiraTentativa)
{
    observador_.Progresso(posicao + 1, kTotalDeTabelas);
    const NomeDoCatalogo nome = NomeNaOrdem(posicao);
    AtualizarOuAnotarFalha(semAutocommit, std::string(nome.nome), nome.em64, resultado, primeiraTentativa);
}

std::optional<TAtualizacaoSequenciador::Assentada> TAtualizacaoSequenciador::Assentar(
    std::size_t posicao, const TLeituraEmLote::Tabela& lida, const TLeituraEmLote& leitura)
{
    using Situacao = TLeituraEmLote::Tabela::Situacao;
    const NomeDoCatalogo nome = NomeNaOrdem(posicao);
    const std::string tabela(nome.nome);
    if (lida.situacao == Situacao::NaoEncontrada)
        return Assentada { posicao, tabela, {}, {}, std::nullopt };
    if (lida.situacao != Situacao::Lida)
        return std::nullopt;
    const bool paf = !nome.em64 && TabelaPaf(tabela);
    Entrada entrada = destino(tabela, nome.em64, paf && leitura.PafEmSequenciador64().value_or(false));
    // A missing sequencer table fails at the REPLACE, and an entry that the first reading could
    // not match is read on its own: the table's own steps say so.
    auto antes = entradas_.Valor(entrada.tabela, entrada.nome);
    if (!leitura.Presente(entrada.tabela) || !antes)
        return std::nullopt;
    const bool manter = Manter(*antes, lida.valor);
    // A batch that meets an error is rolled back and goes table by table: a table that keeps its
    // writes would keep those sent before the error, which the run would not report.
    const bool semLote = !motores_.DesfazEscritas(entrada.tabela);
    return Assentada { posicao, tabela, std::move(entrada), std::move(*antes), lida.valor, manter, semLote };
}

void TAtualizacaoSequenciador::Anunciar(const Assentada& a, ResultadoDaAtualizacao& resultado)
{
    observador_.Progresso(a.posicao + 1, kTotalDeTabelas);
    if (!a.valor) {
        resultado.NaoEncontradas.push_back(a.tabela);
        observador_.Tabela({ a.tabela, ContadorDaTabela::Situacao::NaoEncontrada, {}, {}, {}, 0, {} });
        return;
    }
    AnunciarGravada(a.tabela, a.manter ? Escrita::Mantida : Escrita::Gravada, a.entrada, a.antes, *a.valor);
}

void TAtualizacaoSequenciador::AnunciarGravada(const std::string& tabela, Escrita escrita, const Entrada& entrada,
    const std::optional<std::string>& antes, std::int64_t valor)
{
    const std::string texto = std::to_string(valor);
    if (escrita == Escrita::Mantida) {
        Anotar("Tabela mantida: " + maiusculas(tabela));
        Anotar("Valor mantido: " + valorNoLog(antes) + ", acima do que os dados dão (" + texto + ")");
        Anotar("");
        observador_.Tabela(contador(tabela, ContadorDaTabela::Situacao::Mantido, entrada, antes, valor));
        return;
    }
    Anotar("Tabela atualizada: " + maiusculas(tabela));
    Anotar("Valor atualizado: " + texto);
    Anotar("");
    entradas_.Esquecer(entrada.tabela, entrada.nome);
    observador_.Tabela(contador(tabela, ContadorDaTabela::Situacao::Gravado, entrada, antes, valor));
}

void TAtualizacaoSequenciador::AtualizarOuAnotarFalha(AutocommitOff& semAutocommit,
    const std::string& tabela, bool em64, ResultadoDaAtualizacao& resultado, int primeiraTentativa)
{
    try {
        if (primeiraTentativa == 0)
            AtualizarTabela(semAutocommit, tabela, em64, resultado);
        else
            GravarTabela(semAutocommit, tabela, em64, primeiraTentativa);
    } catch (const std::exception& e) {
        observador_.Tabela({ tabela, ContadorDaTabela::Situacao::Falhou, {}, {}, {}, 0, e.what() });
        throw;
    }
}

void TAtualizacaoSequenciador::RecuperarNlanc()
{
    if (diario_.Deixados().empty())
        return;
    parada_.EntrarNoInseparavel();
    if (const auto aviso = RecuperarAjusteInterrompido(dm_, diario_))
        observador_.Aviso(*aviso);
    parada_.PermitirCancelamento();
}

bool TAtualizacaoSequenciador::AjustarNlanc(OpcaoNlanc nlanc)
{
    switch (nlanc) {
    case OpcaoNlanc::NaoAjustar:
        return true;
    case OpcaoNlanc::Cancelada:
        Anotar("Alteração de Nlanc cancelada.");
        Anotar("");
        return true;
    case OpcaoNlanc::Ajustar: {
        TAjusteNlanc ajuste(dm_, filial_, diario_, parada_);
        if (!ajuste.Executar())
            return false;
        parada_.PermitirCancelamento();
        Anotar("Alteração de Nlanc concluída.");
        Anotar("");
        observador_.Nlanc({ ValorDaNlanc(ajuste.Antigas()), ajuste.Novo(), {} });
        return true;
    }
    }
    return true;
}

void TAtualizacaoSequenciador::AtualizarTabela(
    AutocommitOff& semAutocommit, const std::string& tabela, bool em64, ResultadoDaAtualizacao& resultado)
{
    if (!ultimaChave_.TabelaExiste(tabela)) {
        resultado.NaoEncontradas.push_back(tabela);
        observador_.Tabela({ tabela, ContadorDaTabela::Situacao::NaoEncontrada, {}, {}, {}, 0, {} });
        return;
    }
    GravarTabela(semAutocommit, tabela, em64, 0);
}

void TAtualizacaoSequenciador::GravarTabela(
    AutocommitOff& semAutocommit, const std::string& tabela, bool em64, int primeiraTentativa)
{
    // Where the value may go is read before the table; for a PAF table only its write decides.
    const std::vector<Entrada> candidatas = TabelaPaf(tabela) && !em64
        ? std::vector { Destinos::Sequenciador(tabela), Destinos::Paf64(tabela) }
        : std::vector { Destino(tabela, em64) };
    for (int tentativa = primeiraTentativa; tentativa < kTentativas; ++tentativa) {
        // The entries as the run began, unless a table read again needs them as they are now.
        const Leitura antes = tentativa == 0 ? EntradasDoInicio(candidatas) : LerEntradas(candidatas);
        const std::int64_t valor = ultimaChave_.UltimoCodigo(tabela);
        const Escrita escrita = GravarSeNaoMudou(semAutocommit, Destino(tabela, em64), valor, antes);
        if (escrita != Escrita::EntradaMudou) {
            const auto* lida = leituraDe(antes, gravada_);
            AnunciarGravada(tabela, escrita, gravada_, lida ? *lida : std::nullopt, valor);
            return;
        }
    }
    throw ErroGeral("O contador da tabela " + tabela + " mudou enquanto ela era lida, em " + std::to_string(kTentativas)
        + " tentativas: parece haver um caixa em uso. Os contadores desta tabela em diante não foram gravados; "
          "feche os caixas e rode a atualização de novo");
}

TAtualizacaoSequenciador::Entrada TAtualizacaoSequenciador::Destino(const std::string& Tabela, bool em64)
{
    return destino(Tabela, em64, !em64 && TabelaPaf(Tabela) && UsaSequenciador64());
}

bool TAtualizacaoSequenciador::GravaSequenciaPaf(
    AutocommitOff& semAutocommit, const std::string& Tabela, const std::string& Valor, const Leitura& antes)
{
    return GravarSeNaoMudou(semAutocommit, Destino(Tabela, false), TextoParaInt64(Valor), antes)
        != Escrita::EntradaMudou;
}

TAtualizacaoSequenciador::Escrita TAtualizacaoSequenciador::GravarSeNaoMudou(
    AutocommitOff& semAutocommit, const Entrada& entrada, std::int64_t valor, const Leitura& antes)
{
    const auto* lida = leituraDe(antes, entrada);
    if (lida == nullptr)
        return Escrita::EntradaMudou;
    // The check of an entry and its new value, as one unit: a till's increment waits for it.
    Transaction transacao(semAutocommit);
    try {
        if (LerEntrada(entrada, " for update") != *lida)
            return Escrita::EntradaMudou;
    } catch (const ErroDoServidor& e) {
        // The table's reading began this transaction; a server with snapshot isolation will not
        // lock an entry changed since then: it moved.
        if (e.LinhaMudou())
            return Escrita::EntradaMudou;
        throw;
    }
    gravada_ = entrada;
    // The entry holds what it held at the reading; the transaction's end releases its lock.
    if (Manter(*lida, valor))
        return Escrita::Mantida;
    dm_.ExecutaSQL(entrada.replace + valores(entrada.nome, std::to_string(valor)), true);
    try {
        // A non-strict server fits a value the column cannot hold.
        dm_.Conexao.failIfValueAltered();
    } catch (const ErroDoServidor& ajuste) {
        // Rolled back by the transaction's end, where the table can roll it back.
        if (!motores_.DesfazEscritas(entrada.tabela))
            ReporValorAntigo(entrada, *lida, ajuste);
        throw;
    }
    transacao.commit();
    return Escrita::Gravada;
}

void TAtualizacaoSequenciador::ReporValorAntigo(
    const Entrada& entrada, const std::optional<std::string>& antes, const ErroDoServidor& ajuste)
{
    const std::string inicio
        = std::string(ajuste.what()) + ". A tabela " + entrada.tabela + " (" + motores_.Motor(entrada.tabela) + ") não desfaz escritas";
    try {
        // The old text is the database's, whatever it holds: bound, never joined into the statement.
        if (!antes)
            dm_.ExecutaSQL("delete from " + entrada.tabela + " where nome_arquivo = \"" + entrada.nome + "\"", true);
        else
            dm_.Conexao.query(entrada.replace + "values(?,?)",
                { Value(entrada.nome), *antes == "\\N" ? Value::null() : Value(*antes) });
        dm_.Conexao.failIfValueAltered();
    } catch (const std::exception& e) {
        throw ErroDoServidor(ajuste.codigo(),
            inicio + ", e a entrada " + entrada.nome
                + (antes ? " não pôde voltar ao valor que tinha, " + valorNoLog(antes) : ", que não existia, não pôde ser apagada")
                + ": " + e.what());
    }
    throw ErroDoServidor(ajuste.codigo(),
        inicio + ": a entrada " + entrada.nome
            + (antes ? " voltou ao valor que tinha, " + valorNoLog(antes) : ", que não existia, foi apagada"));
}

bool TAtualizacaoSequenciador::Manter(const std::optional<std::string>& atual, std::int64_t valor) const
{
    return !permitirDescer_ && Desce(atual, valor);
}

TAtualizacaoSequenciador::Leitura TAtualizacaoSequenciador::EntradasDoInicio(const std::vector<Entrada>& entradas)
{
    Leitura leitura;
    for (const Entrada& e : entradas) {
        auto valor = entradas_.Valor(e.tabela, e.nome);
        leitura.emplace_back(chave(e), valor ? std::move(*valor) : LerEntrada(e, ""));
    }
    return leitura;
}

TAtualizacaoSequenciador::Leitura TAtualizacaoSequenciador::LerEntradas(const std::vector<Entrada>& entradas)
{
    Leitura leitura;
    // Plain reads: a share lock would be held to the commit, and a till waiting on it would
    // meet the check's own lock in a deadlock.
    for (const Entrada& e : entradas)
        leitura.emplace_back(chave(e), LerEntrada(e, ""));
    return leitura;
}

std::optional<std::string> TAtualizacaoSequenciador::LerEntrada(const Entrada& entrada, const char* modo)
{
    try {
        return valorDaEntrada(dm_.Conexao.query(
            "select sequencia from " + entrada.tabela + " where nome_arquivo = \"" + entrada.nome + "\"" + modo));
    } catch (const ErroDoServidor& e) {
        // A missing sequencer table fails at its REPLACE, with the server's own message.
        if (e.TabelaInexistente())
            return std::nullopt;
        throw;
    }
}

bool TAtualizacaoSequenciador::UsaSequenciador64()
{
    return ExisteSequenciador64() && !Sequenciador64SemPaf();
}

bool TAtualizacaoSequenciador::ExisteSequenciador64()
{
    return dm_.AbreConsulta("SHOW tables LIKE \"seq%64\"", true, false)->recordCount() > 0;
}

bool TAtualizacaoSequenciador::Sequenciador64SemPaf()
{
    return dm_.AbreConsulta("select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\"", true, false)
               ->recordCount()
        == 0;
}

bool TAtualizacaoSequenciador::Prever(bool nlanc)
{
    const FimDaParada fim(parada_);
    parada_.PermitirCancelamento();
    if (nlanc && !parada_.Pedida())
        PreverNlanc();
    const bool todas = PercorrerTabelas([&](const std::string& nome, bool em64) {
        try {
            PreverTabela(nome, em64);
        } catch (const std::exception& e) {
            // A cancelled statement fails too: that is the stop, not the table's error.
            if (parada_.Cancelou())
                return false;
            observador_.Tabela({ nome, ContadorDaTabela::Situacao::Falhou, {}, {}, {}, 0, e.what() });
        }
        return true;
    });
    return todas && !parada_.Pedida();
}

void TAtualizacaoSequenciador::PreverTabela(const std::string& tabela, bool em64)
{
    if (!ultimaChave_.TabelaExiste(tabela)) {
        observador_.Tabela({ tabela, ContadorDaTabela::Situacao::NaoEncontrada, {}, {}, {}, 0, {} });
        return;
    }
    const std::int64_t novo = ultimaChave_.UltimoCodigo(tabela);
    // Where the run would write it, asked as the run asks it, after the table.
    const Entrada destino = Destino(tabela, em64);
    // Unlike the run's reading, a missing sequencer table is an error here: the run's REPLACE fails on it.
    const auto atual = valorDaEntrada(dm_.Conexao.query(
        "select sequencia from " + destino.tabela + " where nome_arquivo = \"" + destino.nome + "\""));
    observador_.Tabela(contador(tabela, ContadorDaTabela::Situacao::Previsto, destino, atual, novo));
}

void TAtualizacaoSequenciador::PreverNlanc()
{
    ContadorNlanc previa;
    try {
        previa.valorAntigo = ValorDaNlanc(ConteudoDe(dm_.Conexao.query("select * from nlanc")));
        previa.valorNovo = dm_.RetornaValor(ConsultaDoMaiorNumlanc(filial_), Value(std::int32_t { 0 }), true).toInt64();
    } catch (const std::exception& e) {
        if (parada_.Cancelou())
            return;
        previa.erro = e.what();
    }
    observador_.Nlanc(previa);
}
