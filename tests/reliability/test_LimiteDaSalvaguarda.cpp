// What the check before each counter's write cannot see: a till that takes its number before the
// table's reading and inserts its row only after the greatest key was read. The run's own
// statements, as a real run sent them, are replayed one by one in a session of their own, with
// the till's statements between them.
#include "AtualizacaoSequenciador.h"
#include "Erros.h"
#include "ServidorDeTeste.h"
#include "Tabelas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The server's "Duplicate entry" error.
constexpr unsigned kChaveDuplicada = 1062;

class SemRegistro : public TObservadorDaAtualizacao {
public:
    void Anotar(const std::string&) override {}
    void Progresso(std::size_t, std::size_t) override {}
    void Aviso(const std::string&) override {}
};

std::string Primeiro(const ResultRows& r)
{
    return r.rows.empty() ? "(no row)" : r.rows.at(0).at(0).toText();
}

// The statements the run sent for clientes: from the reading of the entries at its start to the
// commit of clientes' write.
std::vector<std::string> DaTabelaClientes(const std::vector<std::string>& comandos)
{
    const auto inicio = std::find(comandos.begin(), comandos.end(),
        "select nome_arquivo, sequencia from sequenciador lock in share mode");
    const auto fim = std::find(inicio, comandos.end(), "commit");
    return fim == comandos.end() ? std::vector<std::string> {} : std::vector<std::string>(inicio, fim + 1);
}

// clientes' sequencia in the reading of every entry.
std::string DeClientes(const ResultRows& r)
{
    for (const auto& linha : r.rows) {
        if (linha.at(0).toText() == "clientes")
            return linha.at(1).toText();
    }
    return "(no row)";
}

} // namespace

TEST(LimiteDaSalvaguarda, ATillThatTakesItsNumberBeforeTheReadingAndInsertsItsRowAfterItGetsADuplicateKey)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    banco.exec({ "create table clientes (clientes_id bigint primary key)", "insert into clientes values (41001)",
        "insert into sequenciador values ('clientes', '41')" });

    // A real run on the same rows, for the statements it sends for clientes.
    std::vector<std::string> enviados;
    {
        DiretorioTemporario pasta;
        TDM dm;
        banco.conectar(dm);
        dm.AbreSequenciador(true);
        SemRegistro observador;
        TAtualizacaoSequenciador atualizacao(dm, 1, observador, TDiarioNlanc({ pasta.caminho() }));
        ASSERT_TRUE(atualizacao.Executar(OpcaoNlanc::NaoAjustar).concluida);
        enviados = DaTabelaClientes(banco.comandos(dm.Conexao.threadId()));
    }
    // The entries, autocommit off; the table, the key's column, filial_id, the greatest key; the
    // check and the write.
    ASSERT_EQ(enviados.size(), 10U);
    EXPECT_EQ(enviados[1], "select nome_arquivo, sequencia from sequenciador64 lock in share mode");
    EXPECT_EQ(enviados[2], "SET SESSION autocommit = 0");
    EXPECT_EQ(enviados[3], "show tables like \"clientes\"");
    EXPECT_EQ(enviados[4], "show fields from clientes");
    EXPECT_EQ(enviados[6].rfind("select SUBSTRING(max(clientes_id)", 0), 0U) << enviados[6];
    EXPECT_EQ(enviados[7], "select sequencia from sequenciador where nome_arquivo = \"clientes\" for update");
    EXPECT_EQ(enviados[8], "replace into sequenciador(nome_arquivo,sequencia) values(\"clientes\",\"41\")");
    EXPECT_EQ(enviados[9], "commit");
    ASSERT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "41");

    Connection caixa;
    caixa.open(banco.settings());
    Connection execucao;
    execucao.open(banco.settings());
    const std::string onde = " where nome_arquivo = 'clientes'";

    // 1. The till takes its number: 42, for the key 42001.
    caixa.execute("update sequenciador set sequencia = sequencia + 1" + onde);
    ASSERT_EQ(Primeiro(caixa.query("select sequencia from sequenciador" + onde)), "42");
    // 2. The run reads the entries, then the greatest key, where the till's row is not yet.
    const std::string lida = DeClientes(execucao.query(enviados[0]));
    EXPECT_EQ(lida, "42");
    execucao.query(enviados[1]);
    execucao.execute(enviados[2]);
    for (std::size_t i = 3; i < 6; ++i)
        execucao.query(enviados[i]);
    EXPECT_EQ(Primeiro(execucao.query(enviados[6])), "41");
    // 3. The till inserts its row.
    caixa.execute("insert into clientes values (42001)");
    // 4. The run checks the entry before its write: unchanged since its reading, so it writes 41.
    EXPECT_EQ(Primeiro(execucao.query(enviados[7])), lida) << "the check sees nothing";
    execucao.execute(enviados[8]);
    execucao.execute(enviados[9]);
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "41");

    // 5. The till's next sale takes 42 again, and its key is there already.
    caixa.execute("update sequenciador set sequencia = sequencia + 1" + onde);
    ASSERT_EQ(Primeiro(caixa.query("select sequencia from sequenciador" + onde)), "42");
    unsigned codigo = 0;
    try {
        caixa.execute("insert into clientes values (42001)");
    } catch (const ErroDoServidor& e) {
        codigo = e.codigo();
    }
    EXPECT_EQ(codigo, kChaveDuplicada) << "the till's next key was free after all";
}
