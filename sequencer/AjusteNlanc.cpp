#include "AjusteNlanc.h"

#include "Erros.h"
#include "TableWriteLock.h"
#include "TextoVisivel.h"
#include "TravaDaAtualizacao.h"

#include <algorithm>

namespace {

std::string comCrase(const std::string& nome)
{
    std::string saida = "`";
    for (char c : nome) {
        if (c == '`')
            saida += '`';
        saida += c;
    }
    return saida + "`";
}

// nlanc is locked against writes from the till between the check and the new counter. An
// account without the LOCK TABLES right (enough for the adjustment without this guard) goes on
// with the check of the locking read alone: nothing is held then.
std::optional<TableWriteLock> TravarNlanc(Connection& conexao)
{
    try {
        return std::optional<TableWriteLock>(std::in_place, conexao, "nlanc");
    } catch (const ErroDoServidor& e) {
        if (!e.AcessoNegado())
            throw;
        return std::nullopt;
    }
}

bool iguais(const ConteudoNlanc& a, const ConteudoNlanc& b)
{
    // By their texts, as a journal on disk holds them (a null as "NULL"), never by the
    // descriptions, whose escapes may make two contents read alike.
    const auto textos = [](const ConteudoNlanc& c) {
        std::vector<std::vector<std::string>> saida;
        for (const auto& linha : c.linhas) {
            auto& textosDaLinha = saida.emplace_back();
            for (const Value& v : linha)
                textosDaLinha.push_back(v.isNull() ? "NULL" : v.toText());
        }
        return saida;
    };
    return a.colunas == b.colunas && textos(a) == textos(b);
}

// Puts rows back through bound values, whatever the table's columns are called; counts them
// as they go in, for a message that says what is there when one fails.
void Inserir(Connection& conexao, const ConteudoNlanc& conteudo, std::size_t& inseridas)
{
    std::string nomes;
    std::string marcadores;
    for (const auto& c : conteudo.colunas) {
        nomes += (nomes.empty() ? "" : ", ") + comCrase(c);
        marcadores += marcadores.empty() ? "?" : ", ?";
    }
    const std::string insercao = "insert into nlanc (" + nomes + ") values (" + marcadores + ")";
    inseridas = 0;
    for (const auto& valores : conteudo.linhas) {
        conexao.query(insercao, valores);
        ++inseridas;
    }
}

// Whether nlanc holds just these rows; false too when it cannot be read (a lost link may have
// emptied it).
bool AindaCom(Connection& conexao, const ConteudoNlanc& conteudo)
{
    try {
        return iguais(ConteudoDe(conexao.query("select * from nlanc")), conteudo);
    } catch (const std::exception&) {
        return false;
    }
}

bool doBanco(const ConteudoNlanc& conteudo, const std::optional<ConnectionSettings>& conexao)
{
    return conexao && conexao->host == conteudo.servidor && conexao->database == conteudo.banco;
}

// By its words for a journal that can be read, by its file's name for one that cannot.
bool deste(const DiarioDeixado& d, const std::optional<ConnectionSettings>& conexao)
{
    if (d.conteudo)
        return doBanco(*d.conteudo, conexao);
    return conexao && NomeDoDiarioDoBanco(d.arquivo, conexao->host, conexao->database);
}

} // namespace

ConteudoNlanc ConteudoDe(const ResultRows& r)
{
    ConteudoNlanc c;
    for (const Column& coluna : r.columns)
        c.colunas.push_back(coluna.name);
    c.linhas = r.rows;
    return c;
}

std::string ConsultaDoMaiorNumlanc(std::int32_t filial)
{
    return "select max(numlanc) from movment where filial_id = (" + std::to_string(filial) + ")";
}

std::optional<std::string> ValorDaNlanc(const ConteudoNlanc& conteudo)
{
    if (conteudo.linhas.empty())
        return std::nullopt;
    if (conteudo.linhas.size() == 1) {
        for (std::size_t i = 0; i < conteudo.colunas.size() && i < conteudo.linhas[0].size(); ++i) {
            const Value& v = conteudo.linhas[0][i];
            if (conteudo.colunas[i] == "nlanc_id")
                return v.isNull() ? std::string("NULL") : v.toText();
        }
    }
    return conteudo.Descricao();
}

TAjusteNlanc::TAjusteNlanc(TDM& dm, std::int32_t filial, const TDiarioNlanc& diario, TParada& parada)
    : dm_(dm)
    , filial_(filial)
    , diario_(diario)
    , parada_(parada)
{
}

ConteudoNlanc TAjusteNlanc::Ler(const std::string& sql)
{
    ConteudoNlanc c = ConteudoDe(dm_.Conexao.query(sql));
    if (const auto conexao = dm_.ConexaoEmUso()) {
        c.servidor = conexao->host;
        c.banco = conexao->database;
    }
    return c;
}

bool TAjusteNlanc::Executar()
{
    // Read before the maximum, to tell whether a till moved the counter while it was taken.
    const ConteudoNlanc antes = Ler("select * from nlanc lock in share mode");
    const std::string S = ConsultaDoMaiorNumlanc(filial_);
    const std::int64_t M = dm_.RetornaValor(S, Value(std::int32_t { 0 }), true).toInt64();
    const auto travada = TravarNlanc(dm_.Conexao);
    if (!parada_.EntrarNoInseparavel())
        return false;

    // Nothing has changed so far; from the TRUNCATE on, the old rows are on disk.
    ConteudoNlanc antigas = Ler("select * from nlanc for update");
    if (!iguais(antes, antigas)) {
        throw ErroGeral("A tabela nlanc mudou enquanto o maior numlanc era lido (de " + antes.Descricao() + " para "
            + antigas.Descricao() + "): parece haver um caixa em uso. A Nlanc não foi ajustada; feche os caixas e "
            "tente de novo");
    }
    // So that only this server gets them back, whatever the settings file's words reach then.
    antigas.identidade = LerIdentidadeDoBanco(dm_.Conexao);
    const std::filesystem::path diario = diario_.Gravar(antigas);
    try {
        dm_.ExecutaSQL("truncate table nlanc", true);
    } catch (const std::exception&) {
        // Refused (no DROP right, a lock wait): the rows are still in the table, and a journal
        // left behind would tell the next start of an adjustment that never happened.
        if (AindaCom(dm_.Conexao, antigas))
            RemoverDiarioNlanc(diario);
        throw;
    }
    bool novoGravado = false;
    try {
        dm_.ExecutaSQL("replace into nlanc(nlanc_id) values(" + std::to_string(M) + ")", true);
        novoGravado = true;
        dm_.Conexao.failIfValueAltered();
    } catch (const ErroGeral& e) {
        std::size_t inseridas = 0;
        try {
            // Written, but fitted to the column by a non-strict server: that row goes before the old ones return.
            if (novoGravado)
                dm_.ExecutaSQL("truncate table nlanc", true);
            Inserir(dm_.Conexao, antigas, inseridas);
        } catch (const std::exception& falha) {
            const std::string estado = inseridas == 0
                ? "A tabela nlanc ficou vazia e não pôde ser restaurada ("
                : "A tabela nlanc foi restaurada só em parte (" + std::to_string(inseridas) + " de "
                    + std::to_string(antigas.linhas.size()) + " linhas voltaram; ";
            // The two statements' errors may quote rows' values; the lines of this message are its own.
            throw ErroGeral(TextoVisivel(e.what()) + "\n" + estado + TextoVisivel(falha.what()) + ").\nLinhas anteriores de nlanc: "
                + antigas.Descricao() + ".\nElas estão guardadas em " + diario.string()
                + " e serão restauradas quando o Quorvel for aberto de novo");
        }
        RemoverDiarioNlanc(diario);
        throw;
    }
    RemoverDiarioNlanc(diario);
    antigas_ = antigas;
    novo_ = M;
    return true;
}

std::optional<std::string> RecuperarAjusteInterrompido(TDM& dm, const TDiarioNlanc& diario)
{
    const auto conexao = dm.ConexaoEmUso();
    const auto deixados = diario.Deixados();
    // Before anything is acted on: such a file may hold this database's only copy of its rows.
    for (const DiarioDeixado& d : deixados) {
        if (!d.conteudo && deste(d, conexao)) {
            throw ErroGeral(d.problema + " Pelo nome, ele é um registro de ajuste da Nlanc do banco " + conexao->database
                + " em " + conexao->host + ", o configurado agora, e pode guardar as linhas de nlanc de antes do "
                "ajuste: nada foi alterado. Veja o arquivo e tire-o da pasta para que o Quorvel continue.");
        }
    }
    const std::string inicio = "Um ajuste da Nlanc foi interrompido antes de terminar (o programa ou o servidor parou). ";
    std::string avisos;
    const auto anotar = [&](const std::string& texto) { avisos += (avisos.empty() ? "" : "\n\n") + texto; };
    const auto avisar = [&](const std::string& texto) { anotar(inicio + texto); };
    // Read once, and only when a journal of these words tells what server it was written on.
    std::optional<IdentidadeDoBanco> identidade;
    for (const DiarioDeixado& d : deixados) {
        if (!d.conteudo) {
            const std::string doConfigurado = conexao
                ? " O nome dele não o dá como do banco " + conexao->database + " em " + conexao->host + ", o configurado agora;"
                : "";
            anotar(d.problema + doConfigurado + " ele fica como está.");
            continue;
        }
        const ConteudoNlanc& conteudo = *d.conteudo;
        if (!doBanco(conteudo, conexao)) {
            // Never removed from here: the journal may be that database's only copy of its rows.
            const std::string configurado
                = conexao ? ", não do banco " + conexao->database + " em " + conexao->host + ", o configurado agora" : "";
            avisar("O registro dele, em " + d.arquivo.string() + ", é do banco " + conteudo.banco + " em "
                + conteudo.servidor + configurado + ". Ele fica guardado como está, com as linhas de nlanc de antes do "
                "ajuste (" + conteudo.Descricao() + "): abra o Quorvel configurado para o banco " + conteudo.banco
                + " em " + conteudo.servidor + " para restaurá-las");
            continue;
        }
        if (conteudo.identidade) {
            if (!identidade)
                identidade = LerIdentidadeDoBanco(dm.Conexao);
            if (*identidade != *conteudo.identidade) {
                avisar("O registro dele, em " + d.arquivo.string() + ", é do banco " + conexao->database + " em "
                    + conexao->host + ", o configurado agora, mas foi gravado em outro servidor: lá, " + conteudo.identidade->Descricao()
                    + "; aqui, " + identidade->Descricao() + ". Ele fica guardado como está, com as linhas de nlanc de "
                    "antes do ajuste (" + conteudo.Descricao() + "), e só é restaurado num servidor que se identifique "
                    "como aquele");
                continue;
            }
        }
        const ConteudoNlanc atual = ConteudoDe(dm.Conexao.query("select * from nlanc"));
        if (iguais(atual, conteudo)) {
            // Stopped before its TRUNCATE: nothing to put back, nothing to tell.
            RemoverDiarioNlanc(d.arquivo);
            continue;
        }
        if (!atual.linhas.empty()) {
            const auto guardado = GuardarDiarioNlancAParte(d.arquivo);
            avisar("A tabela nlanc já tem " + atual.Descricao() + " e não foi alterada. As linhas de antes do ajuste ("
                + conteudo.Descricao() + ") foram guardadas em " + guardado.string());
            continue;
        }
        std::size_t inseridas = 0;
        Inserir(dm.Conexao, conteudo, inseridas);
        RemoverDiarioNlanc(d.arquivo);
        avisar("A tabela nlanc estava vazia e foi restaurada com " + conteudo.Descricao());
    }
    if (avisos.empty())
        return std::nullopt;
    return avisos;
}

std::optional<std::string> RecuperarAjusteNaAbertura(TDM& dm, const TDiarioNlanc& diario)
{
    const auto deixados = diario.Deixados();
    if (deixados.empty())
        return std::nullopt;
    // Another database's journal is only named: nothing to lock for it.
    const auto conexao = dm.ConexaoEmUso();
    if (std::none_of(deixados.begin(), deixados.end(), [&](const DiarioDeixado& d) { return deste(d, conexao); }))
        return RecuperarAjusteInterrompido(dm, diario);
    TTravaDaAtualizacao trava(dm);
    if (!trava.Tentar())
        return std::nullopt;
    return RecuperarAjusteInterrompido(dm, diario);
}
