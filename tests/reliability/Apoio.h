#pragma once

#include "JanelaDeTeste.h"
#include "ServidorPrivado.h"
#include "UTabelasNaoEncontradas.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A main window started, as the program starts it, from the given settings file text
// (no file at all for nullopt).
struct JanelaComIni {
    JanelaComIni(const std::optional<std::string>& textoIni, unsigned porta)
        : ini(textoIni ? dir.escrever("sistema_vora.ini", *textoIni) : dir.caminho() / "sistema_vora.ini")
        , dm(ini, porta)
        , janela(std::make_unique<TFMain>(dm, caixas))
    {
        janela->show();
        QApplication::processEvents();
    }
    JanelaComIni(const ConnectionSettings& s, const std::string& filial = "1")
        : JanelaComIni(ArquivoIni(s, s.senha, filial), s.porta)
    {
    }

    QStringList memo() const { return janela->ListTables->toPlainText().split('\n'); }
    QStringList textosDasCaixas() const
    {
        QStringList textos;
        for (const auto& c : caixas.mostradas)
            textos << c.texto;
        return textos;
    }

    DiretorioTemporario dir;
    std::filesystem::path ini;
    CaixasRoteirizadas caixas;
    TDM dm;
    std::unique_ptr<TFMain> janela;
};

// Closes each not-found window as it opens, so that a run can end.
struct FechaNaoEncontradas {
    FechaNaoEncontradas()
    {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto* janela = qobject_cast<TFTabelasNaoEncontradas*>(QApplication::activeModalWidget()))
                janela->reject();
        });
        timer.start(10);
    }
    QTimer timer;
};

// Clicks "&Atualizar" and waits for the run to end; false when it did not end in time.
inline bool Atualizar(TFMain& janela, int msLimite = 30000)
{
    QSignalSpy fim(&janela, &TFMain::AtualizacaoTerminada);
    janela.BtnAtualizar->click();
    if (!janela.EmExecucao())
        return true; // refused before it started, through the default report
    return fim.wait(msLimite);
}

// Processes events until the condition holds; false after the limit.
inline bool EsperarQue(const std::function<bool()>& condicao, int msLimite = 10000)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLimite);
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// How many sessions on the database wait for a table lock, seen from another session.
inline int SessoesEsperandoTrava(Connection& admin, const std::string& banco)
{
    const ResultRows r = admin.query("select count(*) from information_schema.processlist where db = '" + banco
        + "' and state like 'Waiting for table%lock'");
    return static_cast<int>(r.linhas.at(0).at(0).toInt64());
}

// The tables a run needs and two catalogue tables with keys of branch 1:
// clientes (4001, 9002) then dependentes (7001).
inline const std::vector<std::string> kTabelasDaExecucao = {
    "create table filial (filial_id int primary key, nome varchar(60))",
    "insert into filial values (1, 'Loja Um'), (2, 'Loja Dois')",
    "create table sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(30))",
    "create table sequenciador64 (nome_arquivo varchar(60) primary key, sequencia varchar(30))",
    "insert into sequenciador values ('clientes', '1'), ('dependentes', '2')",
    "create table clientes (clientes_id bigint primary key)",
    "insert into clientes values (4001), (9002)",
    "create table dependentes (dependentes_id bigint primary key)",
    "insert into dependentes values (7001)",
};

// A database on a private server, filled with the given statements.
inline ConnectionSettings CriarBanco(ServidorPrivado& servidor, const std::vector<std::string>& tabelas)
{
    Connection admin;
    admin.open(servidor.settings());
    admin.execute("create database quorvel_rel character set utf8mb4");
    admin.execute("use quorvel_rel");
    for (const auto& sql : tabelas)
        admin.execute(sql);
    return servidor.settings("quorvel_rel");
}

// Every row of the named tables, as text, to tell whether anything changed.
template <typename Sessao> // Connection or BancoDeTeste
std::vector<std::string> Conteudo(Sessao& c, const std::vector<std::string>& tabelas)
{
    std::vector<std::string> saida;
    for (const auto& t : tabelas) {
        for (const auto& linha : c.query("select * from " + t + " order by 1").linhas) {
            std::string texto = t + ":";
            for (const auto& v : linha)
                texto += " " + (v.isNull() ? std::string("NULL") : v.toText());
            saida.push_back(texto);
        }
    }
    return saida;
}

// The run log of a run over kTabelasDaExecucao that ended after clientes.
inline const QStringList kLogAteClientes
    = { "Iniciando atualização de registros...", "", "Tabela atualizada: CLIENTES", "Valor atualizado: 4", "" };
