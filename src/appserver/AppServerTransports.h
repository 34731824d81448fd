#pragma once

#include <memory>

class IAppServer;
class SDCOMConnection;

// The "local" transport: the server runs in this process; Server is a SQLite file path or a
// postgresql://user:password@host:port/db URL; User/Password sign in as on the network server.
// Empty connection settings fall back to the start-up variables (gStParSrv, gStParUsu, gStParPas).
std::shared_ptr<IAppServer> OpenLocalServer(const SDCOMConnection &connection);

// Registers both transports with SDCOMConnection: "local" (above) and "http" (HttpTransport.h).
// Safe to call more than once.
void RegisterAppServerTransports();
