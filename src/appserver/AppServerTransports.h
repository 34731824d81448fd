#pragma once

// Registers the application server's transports with SDCOMConnection:
// - "local": the server runs in this process; Server is a SQLite file path or a
//   postgresql://user:password@host:port/db URL; User/Password sign in as on the network server.
// - "http": a `tolvane-server serve` at Server = "host:port" (HTTP/JSON, see docs/protocol.md).
// Empty connection settings fall back to the start-up variables (gStParSrv, gStParUsu, gStParPas).
// Safe to call more than once.
void RegisterAppServerTransports();
