#include "TravaDaAtualizacao.h"

#include "Erros.h"

const char* const kOutraAtualizacaoEmAndamento
    = "Outra atualização dos sequenciadores está em andamento neste banco (em outro computador ou em outra janela "
      "do Quorvel). Aguarde o fim dela e tente de novo";

namespace {

// Within the server's 64 characters for any database name, with functions every server has
// (MySQL 9 has no md5). Two databases whose names share their first 56 characters share it.
constexpr const char* kNome = "concat(\"quorvel.\", left(database(), 56))";

} // namespace

bool TTravaDaAtualizacao::Tentar()
{
    if (minha_)
        return true;
    const ResultRows r = dm_.Conexao.query(std::string("select get_lock(") + kNome + ", 0)");
    const Value obtida = r.rows.empty() || r.rows[0].empty() ? Value::null() : r.rows[0][0];
    if (obtida.isNull())
        throw ErroGeral("O servidor não deu a trava da atualização");
    minha_ = obtida.toInt64() == 1;
    return minha_;
}

void TTravaDaAtualizacao::Adquirir()
{
    if (!Tentar())
        throw ErroGeral(kOutraAtualizacaoEmAndamento);
}

void TTravaDaAtualizacao::Liberar() noexcept
{
    if (!minha_)
        return;
    minha_ = false;
    try {
        dm_.Conexao.query(std::string("select release_lock(") + kNome + ")");
    } catch (const std::exception&) {
        // A lost session has released it on the server already.
    }
}
