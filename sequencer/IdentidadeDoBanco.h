#pragma once

#include "Connection.h"

#include <string>

// The database as its server tells it, not as the settings file names it: the same host text
// and database name may reach other servers in turn (a tunnel to 127.0.0.1, a VPN address given
// again, every store's database named alike).
struct IdentidadeDoBanco {
    std::string uuid;     // @@server_uuid; MariaDB has no such variable, and leaves it empty
    std::string hostname; // @@hostname
    std::string porta;    // @@port
    std::string banco;    // database()
    // When sequenciador was created: a store's own where its database was set up on its own,
    // also on PCs cloned from one image that share a host name. Not nlanc's, which a MyISAM
    // nlanc on MariaDB takes anew from the adjustment's own TRUNCATE.
    std::string criacao;

    bool operator==(const IdentidadeDoBanco&) const = default;
    // For notices.
    std::string Descricao() const;
};

// The one select that reads it; with comUuid it adds @@server_uuid, which MariaDB and MySQL
// before 5.6 would refuse.
std::string ConsultaDaIdentidade(bool comUuid);

IdentidadeDoBanco LerIdentidadeDoBanco(Connection& conexao);
