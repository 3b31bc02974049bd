/*
 * Asks the connected server in one select who it is and which database is in use, and words the
 * answer for notices.
 */
#include "IdentidadeDoBanco.h"

std::string IdentidadeDoBanco::Descricao() const
{
    return "servidor " + hostname + ", porta " + porta + (uuid.empty() ? "" : ", server_uuid " + uuid) + ", banco "
        + banco + ", tabela sequenciador criada em " + (criacao.empty() ? "(sem data)" : criacao);
}

std::string ConsultaDaIdentidade(bool comUuid)
{
    // The uuid goes last so that the other four values keep columns 0 to 3 with or without it.
    return std::string("select @@hostname, @@port, database(), (select create_time from information_schema.tables "
                       "where table_schema = database() and table_name = 'sequenciador')")
        + (comUuid ? ", @@server_uuid" : "");
}

IdentidadeDoBanco LerIdentidadeDoBanco(Connection& conexao)
{
    const bool comUuid = !conexao.serverIsMariaDB() && conexao.serverVersion() >= 50600;
    const ResultRows r = conexao.query(ConsultaDaIdentidade(comUuid));
    const auto texto = [&](std::size_t i) {
        // A missing row, a missing column or a null becomes empty text, which Descricao shows as
        // "(sem data)" for the creation date.
        return !r.rows.empty() && i < r.rows[0].size() && !r.rows[0][i].isNull() ? r.rows[0][i].toText() : std::string();
    };
    return { comUuid ? texto(4) : std::string(), texto(0), texto(1), texto(2), texto(3) };
}
