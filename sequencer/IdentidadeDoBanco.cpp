#include "IdentidadeDoBanco.h"

std::string IdentidadeDoBanco::Descricao() const
{
    return "servidor " + hostname + ", porta " + porta + (uuid.empty() ? "" : ", server_uuid " + uuid) + ", banco "
        + banco + ", tabela sequenciador criada em " + (criacao.empty() ? "(sem data)" : criacao);
}

std::string ConsultaDaIdentidade(bool mariaDB)
{
    return std::string("select @@hostname, @@port, database(), (select create_time from information_schema.tables "
                       "where table_schema = database() and table_name = 'sequenciador')")
        + (mariaDB ? "" : ", @@server_uuid");
}

IdentidadeDoBanco LerIdentidadeDoBanco(Connection& conexao)
{
    const bool mariaDB = conexao.serverIsMariaDB();
    const ResultRows r = conexao.query(ConsultaDaIdentidade(mariaDB));
    const auto texto = [&](std::size_t i) {
        return !r.rows.empty() && i < r.rows[0].size() && !r.rows[0][i].isNull() ? r.rows[0][i].toText() : std::string();
    };
    return { mariaDB ? std::string() : texto(4), texto(0), texto(1), texto(2), texto(3) };
}
