#include "UDM.h"

#include "Configuracao.h"
#include "Diretorios.h"
#include "Erros.h"
#include "TextoAnsi.h"

#include <mysqld_error.h>

#include <chrono>

namespace {

// Closing waits this long, in seconds, on a server that does not answer the cancellation.
constexpr unsigned kPrazoDoCancelamento = 2;

constexpr const char* kSequenciadorCom64 =
    " select s.nome_arquivo, s.sequencia from sequenciador64 as s "
    " union "
    " select s.nome_arquivo, s.sequencia from sequenciador as s "
    " order by nome_arquivo";
constexpr const char* kSequenciadorSem64 = " select nome_arquivo, sequencia from sequenciador  order by nome_arquivo ";

// The general error of the data operations, carrying the caught message; a server's error
// keeps its number, for the callers that tell a lost link or a refused right apart.
[[noreturn]] void RelancarComoErroGeral(const std::exception& e)
{
    if (const auto* doServidor = dynamic_cast<const ErroDoServidor*>(&e))
        throw ErroDoServidor(*doServidor);
    throw ErroGeral(e.what());
}

} // namespace

TDM::TDM(std::filesystem::path arquivoIni, unsigned porta)
    : oCommand(Conexao)
    , oQuery("oQuery", &Conexao)
    , QFilial("QFilial", &Conexao)
    , QFilialfilial_id(QFilial, "filial_id")
    , QFilialnome(QFilial, "nome", 35)
    , QSeq("QSeq", &Conexao)
    , arquivoIni_(std::move(arquivoIni))
    , porta_(porta)
{
    QFilial.setSQL("select filial_id,\r\nnome \r\nfrom filial\r\nwhere filial_id = :filial");
    QSeq.setSQL("select * from sequenciador");
}

std::filesystem::path TDM::ArquivoIni() const
{
    return arquivoIni_.empty() ? DiretorioDoPrograma() / kArquivoIni : arquivoIni_;
}

void TDM::ConectarPeloIni()
{
    ConectarPeloIni(LerConfiguracao(ArquivoIni()));
}

void TDM::ConectarPeloIni(const Configuracao& Ini)
{
    ConectarCom(Ini, porta_);
}

void TDM::LerIniEConectar(const std::filesystem::path& ArquivoIni, const std::string& Secao, unsigned Porta)
{
    ConectarCom(LerConfiguracao(ArquivoIni, Secao), Porta);
}

void TDM::ConectarCom(const Configuracao& ini, unsigned Porta)
{
    exigirTls_ = ini.exigirTls;
    tlsCa_ = ini.tlsCa;
    Conectar(ini.servidor, ini.banco, ini.usuario, SenhaDoArquivo(ini.senhaCifrada), Porta);
}

void TDM::Conectar(const std::string& Servidor, const std::string& Banco, const std::string& Usuario,
    const std::string& Senha, unsigned Porta)
{
    AbrirComAsDuasFormasDaSenha({ Servidor, Banco, Usuario, Senha, Porta, exigirTls_, tlsCa_ });
}

void TDM::AbrirComAsDuasFormasDaSenha(ConnectionSettings settings)
{
    // Accounts made from the store's Windows machines know the password's Windows-1252 bytes,
    // accounts made from a UTF-8 client its UTF-8 form: a refused non-ASCII one is tried once
    // in the other form, at start-up and at every reconnection alike.
    {
        std::lock_guard trava(mutexConexao_);
        senhaDada_ = settings.password;
        ultimaConexao_ = settings;
    }
    try {
        Conexao.open(settings);
    } catch (const ErroDoServidor& e) {
        const std::string utf8 = Cp1252ParaUtf8(settings.password);
        if (e.codigo() != ER_ACCESS_DENIED_ERROR || utf8 == settings.password)
            throw;
        settings.password = utf8;
        Conexao.open(settings);
        // What a second connection (the cancelling one) must log in with.
        std::lock_guard trava(mutexConexao_);
        ultimaConexao_ = settings;
    }
}

Value TDM::RetornaValor(const std::string& SQL, const Value& ValorPadrao, bool GeraErro)
{
    oQuery.close();
    oQuery.setSQL(SQL);
    try {
        oQuery.open();
        Value resultado = ValorPadrao;
        if (oQuery.recordCount() > 0 && !oQuery.columns().empty()) {
            if (Value primeiro = oQuery.fieldAt(0); !primeiro.isNull())
                resultado = std::move(primeiro);
        }
        oQuery.close();
        return resultado;
    } catch (const std::exception& e) {
        oQuery.close();
        if (GeraErro)
            RelancarComoErroGeral(e);
        return {};
    }
}

std::int64_t TDM::ExecutaSQL(const std::string& SQL, bool GeraErro)
{
    oCommand.setSQL(SQL);
    try {
        return static_cast<std::int64_t>(oCommand.execute());
    } catch (const std::exception& e) {
        if (GeraErro)
            RelancarComoErroGeral(e);
        return -1;
    }
}

// The rows come back as a read-only buffer, so there are no updates to cache.
std::unique_ptr<DataSet> TDM::AbreConsulta(const std::string& SQL, bool GeraErro, bool /*AtualizacoesEmCache*/)
{
    auto consulta = std::make_unique<DataSet>("Consulta", &Conexao);
    consulta->setSQL(SQL);
    try {
        consulta->open();
        return consulta;
    } catch (const std::exception& e) {
        if (GeraErro)
            RelancarComoErroGeral(e);
        return nullptr;
    }
}

void TDM::AbreSequenciador(bool Incluir64)
{
    QSeq.close();
    QSeq.setSQL(Incluir64 ? kSequenciadorCom64 : kSequenciadorSem64);
    QSeq.open();
}

void TDM::AbreFilial(const std::string& CodFisica)
{
    QFilial.close();
    QFilial.setParam("filial", CodFisica);
    QFilial.open();
    try {
        QFilialfilial_id.check();
        QFilialnome.check();
    } catch (const ErroGeral&) {
        QFilial.close();
        throw;
    }
}

bool TDM::ConexaoAtiva()
{
    return Conexao.isAlive();
}

std::optional<ConnectionSettings> TDM::ConexaoEmUso() const
{
    std::lock_guard trava(mutexConexao_);
    return ultimaConexao_;
}

void TDM::Reconectar()
{
    QFilial.close();
    QSeq.close();
    Conexao.close();
    auto settings = ConexaoEmUso();
    if (!settings) {
        ConectarPeloIni();
        return;
    }
    {
        std::lock_guard trava(mutexConexao_);
        settings->password = senhaDada_;
    }
    AbrirComAsDuasFormasDaSenha(*settings);
}

void TDM::CancelarComandoEmCurso()
{
    const unsigned long sessao = Conexao.threadId();
    const auto settings = ConexaoEmUso();
    if (sessao == 0 || !settings)
        return;
    Connection outra;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(kPrazoDoCancelamento)
        - std::chrono::milliseconds(200);
    try {
        outra.open(*settings, kPrazoDoCancelamento);
    } catch (const ErroGeral&) {
        // No answer in time (a frozen server, the network gone): KILL cannot get there, and the
        // statement would wait for ever, so the link is dropped. A server that refused at once
        // is down, and the statement has failed on its own.
        if (std::chrono::steady_clock::now() >= limite)
            Conexao.cancel();
        throw;
    }
    outra.execute("KILL QUERY " + std::to_string(sessao));
}
