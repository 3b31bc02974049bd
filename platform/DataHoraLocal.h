#pragma once

// The local date and time now.
struct DataHoraLocal {
    int ano, mes, dia, hora, minuto, segundo, milissegundo;
};
DataHoraLocal AgoraLocal();
