# The engine's sources, named once for the program's library and the fuzz build.
set(vigilo_store_sources
  Layout.cpp sqlite/Sqlite.cpp Record.cpp Hardening.cpp Session.cpp Table.cpp Query.cpp
  OrderLayouts.cpp OrderRecords.cpp TData.cpp Transaction.cpp TableFiles.cpp
  server/Pg.cpp server/PgCipher.cpp server/PgTable.cpp server/PgLibrary.cpp server/PgConnections.cpp
  server/ServerEngine.cpp sqlite/FileEngine.cpp Engines.cpp TableLayoutOf.cpp TableMove.cpp
  TableBackup.cpp server/PgBackup.cpp)
