/*
 * Checks how a run adjusts the nlanc counter before it processes the tables: confirmed, cancelled,
 * or failing at one of three points. The fixture creates both sequencer tables and a small
 * movment, and each test then makes an nlanc table suited to its case. The run goes through
 * executar, which turns an exception into text, and the outcome is read from the database, the
 * statements sent or the log.
 */
#include "Casos.h"
#include "Fixture.h"
#include "Tabelas.h"

namespace {

class AjusteNlanc : public BancoConectado {
protected:
    void SetUp() override
    {
        BancoConectado::SetUp();
        // Branch 1 has 700 and 650 and branch 2 has 900, so the right answer for branch 1 is
        // neither the latest entry nor the greatest of the whole table.
        banco.exec({
            kCriaSequenciador,
            kCriaSequenciador64,
            "create table movment (movment_id int auto_increment primary key, numlanc bigint, filial_id int)",
            "insert into movment (numlanc, filial_id) values (700, 1), (900, 2), (650, 1)",
        });
        dm.AbreSequenciador(true);
    }

    std::string executar(OpcaoNlanc opcao, std::int32_t filial = 1)
    {
        TAtualizacaoSequenciador atualizacao(dm, filial, registro, diario);
        // Gives the exception's message, or "(nothing raised)" when the run ends normally.
        return MensagemDe([&] { atualizacao.Executar(opcao); });
    }

    std::vector<std::string> primeirasLinhas(std::size_t n)
    {
        auto linhas = registro.linhas();
        // Taking the smaller size keeps a short log short; a plain resize to n would pad it with
        // empty lines that could pass for logged ones.
        linhas.resize(std::min(n, linhas.size()));
        return linhas;
    }

    RegistroDeTeste registro;
};

struct Caso {
    const char* descricao;
    std::int32_t filial;
    const char* valor;
};

// Branch 5 has no entries, so its max is NULL, and the counter is expected to become 0.
const Caso kFiliais[] = {
    { "branch with entries", 1, "700" },
    { "branch without entries", 5, "0" },
};

class AjusteNlancDaFilial : public AjusteNlanc, public ::testing::WithParamInterface<Caso> {};

} // namespace

TEST_P(AjusteNlancDaFilial, ConfirmedSetsTheCounterToTheBranchsGreatestEntry)
{
    const Caso& c = GetParam();
    banco.exec({ kCriaNlanc, "insert into nlanc values (123)" });
    // Counted after the fixture's AbreSequenciador, so this index is the run's first statement.
    // The slice below needs the run to have sent at least three.
    const auto antes = enviados().size();
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar, c.filial), "(nothing raised)");
    // Joining the rows exposes an old one left behind: 123 beside 700 would not equal "700".
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), c.valor);

    const auto todos = enviados();
    const std::vector<std::string> nlanc(todos.begin() + static_cast<long>(antes), todos.begin() + static_cast<long>(antes) + 3);
    // The order matters: the maximum is read before the truncate, so a failed reading cannot cost
    // the old counter.
    EXPECT_EQ(nlanc,
        (std::vector<std::string> {
            "select max(numlanc) from movment where filial_id = (" + std::to_string(c.filial) + ")",
            "truncate table nlanc",
            std::string("replace into nlanc(nlanc_id) values(") + c.valor + ")" }));
    EXPECT_EQ(primeirasLinhas(4),
        (std::vector<std::string> { "Alteração de Nlanc concluída.", "", "Iniciando atualização de registros...", "" }));
}

INSTANTIATE_TEST_SUITE_P(, AjusteNlancDaFilial, ::testing::ValuesIn(kFiliais), PelaDescricao());

TEST_F(AjusteNlanc, CancelledLogsAndSendsNothing)
{
    banco.exec({ kCriaNlanc, "insert into nlanc values (123)" });
    EXPECT_EQ(executar(OpcaoNlanc::Cancelada), "(nothing raised)");
    EXPECT_EQ(primeirasLinhas(4),
        (std::vector<std::string> { "Alteração de Nlanc cancelada.", "", "Iniciando atualização de registros...", "" }));
    // The create and insert above went through banco, so a match here would come from the run
    // itself.
    for (const auto& s : enviados())
        EXPECT_EQ(s.find("nlanc"), std::string::npos) << s;
    EXPECT_EQ(banco.valor("select nlanc_id from nlanc"), "123");
}

TEST_F(AjusteNlanc, AFailedReplacePutsTheOldRowsBackAndEndsTheRun)
{
    // A tinyint holds at most 127, so writing 700 fails once the old row has been removed. The
    // extra columns, one of them NULL, show that whole rows come back and not just the counter.
    banco.exec({ "create table nlanc (nlanc_id tinyint not null, obs varchar(10), aux int)",
        "insert into nlanc values (12, 'velho', null)" });
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar), "Out of range value for column 'nlanc_id' at row 1");
    // The ifnull is needed because concat_ws skips NULLs, which would hide whether aux came back
    // as NULL.
    EXPECT_EQ(banco.valor("select concat_ws('|', nlanc_id, obs, ifnull(aux, 'NULL')) from nlanc"), "12|velho|NULL");
    EXPECT_EQ(banco.valor("select count(*) from nlanc"), "1");
    EXPECT_TRUE(registro.linhas().empty()) << "no table is processed";
}

TEST_F(AjusteNlanc, WhenTheRestoreFailsTooTheMessageGivesTheOldCounter)
{
    // The trigger is created after 4242 is in place. Truncate does not fire insert triggers, so
    // the row goes, and then both the new value and the restored one are refused.
    banco.exec({ "create table nlanc (nlanc_id bigint not null)", "insert into nlanc values (4242)",
        "create trigger bloqueia before insert on nlanc for each row signal sqlstate '45000' set message_text = 'bloqueado'" });
    const std::string mensagem = executar(OpcaoNlanc::Ajustar);
    // The original error must come first; the old counter follows because the table no longer
    // holds it.
    EXPECT_EQ(mensagem.rfind("bloqueado\n", 0), 0U) << mensagem;
    EXPECT_NE(mensagem.find("4242"), std::string::npos) << mensagem;
}

TEST_F(AjusteNlanc, AFailedMaximumLeavesNlancUntouched)
{
    // Without movment the first statement fails, before nlanc is emptied.
    banco.exec({ "drop table movment", kCriaNlanc, "insert into nlanc values (123)" });
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar), "Table '" + banco.nome() + ".movment' doesn't exist");
    EXPECT_EQ(banco.valor("select nlanc_id from nlanc"), "123");
}
