// libpq's functions as the program calls them, loaded with the library at
// the first call (platform/LazyLibrary.h): a start with its tables in files
// never loads libpq.
#include "platform/LazyLibrary.h"

#include <libpq-events.h>
#include <libpq-fe.h>

namespace {

// The library object is a function-local static, so it is created on the first call of any
// function below and shared by all of them.
vigilo::platform::LazyLibrary& libpq()
{
    // The versioned soname is the one the runtime libpq package installs, so no development link
    // is needed.
    static vigilo::platform::LazyLibrary library("libpq.so.5");
    return library;
}

} // namespace

// Each use defines a C-linkage function with libpq's own name and signature, so the program's
// libpq calls bind to these definitions. On its first call, a function looks up libpq's symbol of
// the same name (#name) and keeps the pointer in a static. Later calls go straight through that
// pointer with the arguments unchanged. For a void function, returning the call is still valid
// C++.
#define VIGILO_PQ(result, name, parameters, arguments)                                             \
    extern "C" result name parameters                                                            \
    {                                                                                              \
        static auto* const own = vigilo::platform::lazyFunction<result parameters>(libpq(), #name); \
        return own arguments;                                                                      \
    }

// Every libpq function the program calls needs a line here. The parameter list must match
// libpq-fe.h exactly, or the extern "C" definition conflicts with the header's declaration and the
// file no longer compiles.
VIGILO_PQ(void, PQclear, (PGresult* res), (res))
VIGILO_PQ(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand_dbname),
          (keywords, values, expand_dbname))
VIGILO_PQ(void, PQconninfoFree, (PQconninfoOption* connOptions), (connOptions))
VIGILO_PQ(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
VIGILO_PQ(char*, PQdb, (const PGconn* conn), (conn))
VIGILO_PQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
VIGILO_PQ(PGresult*, PQexec, (PGconn* conn, const char* query), (conn, query))
VIGILO_PQ(PGresult*, PQexecParams,
          (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
           const int* paramLengths, const int* paramFormats, int resultFormat),
          (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
VIGILO_PQ(PGresult*, PQexecPrepared,
          (PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
           const int* paramFormats, int resultFormat),
          (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
VIGILO_PQ(void, PQfinish, (PGconn* conn), (conn))
VIGILO_PQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
VIGILO_PQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
VIGILO_PQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
VIGILO_PQ(char*, PQhost, (const PGconn* conn), (conn))
VIGILO_PQ(void*, PQinstanceData, (const PGconn* conn, PGEventProc proc), (conn, proc))
VIGILO_PQ(int, PQntuples, (const PGresult* res), (res))
VIGILO_PQ(char*, PQport, (const PGconn* conn), (conn))
VIGILO_PQ(PGresult*, PQprepare,
          (PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
          (conn, stmtName, query, nParams, paramTypes))
VIGILO_PQ(int, PQregisterEventProc, (PGconn* conn, PGEventProc proc, const char* name, void* passThrough),
          (conn, proc, name, passThrough))
VIGILO_PQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
VIGILO_PQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
VIGILO_PQ(int, PQsetInstanceData, (PGconn* conn, PGEventProc proc, void* data), (conn, proc, data))
VIGILO_PQ(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn* conn, PQnoticeProcessor proc, void* arg),
          (conn, proc, arg))
VIGILO_PQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
VIGILO_PQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
