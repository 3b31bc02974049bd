#pragma once

#include "Command.h"
#include "Configuracao.h"
#include "Connection.h"
#include "DataSet.h"
#include "Field.h"
#include "Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The data module: the one connection and every component the statements run through.
class TDM {
public:
    static constexpr unsigned kPorta = 3306;

    // The settings file; empty for sistema_vora.ini in the program's directory.
    explicit TDM(std::filesystem::path arquivoIni = {}, unsigned porta = kPorta);
    ~TDM() = default;
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The settings file this data module reads. Raises when the program's directory is unknown.
    std::filesystem::path ArquivoIni() const;

    // Connects with the settings file, read here.
    void ConectarPeloIni();
    // Connects with what the settings file held, read once by the caller for the whole run.
    void ConectarPeloIni(const Configuracao& Ini);
    void LerIniEConectar(const std::filesystem::path& ArquivoIni, const std::string& Secao, unsigned Porta);
    void Conectar(const std::string& Servidor, const std::string& Banco, const std::string& Usuario,
        const std::string& Senha, unsigned Porta);

    // GeraErro true raises ErroGeral with the caught message; false gives the empty Value, -1 or null.
    Value RetornaValor(const std::string& SQL, const Value& ValorPadrao, bool GeraErro);
    std::int64_t ExecutaSQL(const std::string& SQL, bool GeraErro);
    std::unique_ptr<DataSet> AbreConsulta(const std::string& SQL, bool GeraErro, bool AtualizacoesEmCache);
    void AbreSequenciador(bool Incluir64);

    // Opens QFilial for the branch code; the code is bound, never spliced into the text.
    void AbreFilial(const std::string& CodFisica);

    // Open and answering.
    bool ConexaoAtiva();
    // Connects again with the settings last given to Conectar, or reads the settings file when none were.
    void Reconectar();
    // Cancels the statement running on Conexao, from another thread, over a second connection;
    // when the server does not answer that one, drops Conexao's link instead.
    void CancelarComandoEmCurso();

    // The settings of the connection in use or last tried (the password in the form that logged
    // in); nothing before the first.
    std::optional<ConnectionSettings> ConexaoEmUso() const;

    Connection Conexao;
    Command oCommand;
    DataSet oQuery;
    DataSet QFilial;
    IntegerField QFilialfilial_id;
    StringField QFilialnome;
    DataSet QSeq;

private:
    void ConectarCom(const Configuracao& ini, unsigned Porta);
    // A server that compares the password's bytes may know either form of a non-ASCII one.
    void AbrirComAsDuasFormasDaSenha(ConnectionSettings settings);

    std::filesystem::path arquivoIni_;
    unsigned porta_;
    // From the settings file, for every connection Conectar makes.
    bool exigirTls_ = false;
    std::string tlsCa_;
    mutable std::mutex mutexConexao_;
    std::optional<ConnectionSettings> ultimaConexao_;
    std::string senhaDada_;
};
