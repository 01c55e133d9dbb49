// libpq's functions as the program calls them, loaded with the library at
// the first call (platform/LazyLibrary.h): a start with its tables in files
// never loads libpq.
#include "platform/LazyLibrary.h"
#include "store/server/Pg.h"

#include <libpq-events.h>
#include <libpq-fe.h>

#include <atomic>

namespace {

// Counted where every call passes, so no way of sending a statement is missed.
std::atomic<unsigned long> g_roundTrips{0};
// Raised at each call of PQconnectdbParams, before libpq runs, so a failed attempt counts as well.
std::atomic<unsigned long> g_connections{0};

// Built at the first call of any wrapper, and only once even across threads, since a
// function-local static is initialised once.
vigilo::platform::LazyLibrary& libpq()
{
    static vigilo::platform::LazyLibrary library("libpq.so.5");
    return library;
}

} // namespace

using vigilo::platform::lazyFunction;

// Counts calls of PQexec, PQexecParams, PQexecPrepared, PQprepare and PQpipelineSync made since
// the start; queuing sends and PQgetResult add nothing.
unsigned long vigilo::store::pg::roundTrips()
{
    return g_roundTrips.load();
}

// Counts attempts to connect, whether or not they succeeded.
unsigned long vigilo::store::pg::connectionsMade()
{
    return g_connections.load();
}

// Each wrapper defines libpq's own name with C linkage, so the program's calls to it resolve here;
// the static pointer is looked up in the library at that function's first call and reused after.
extern "C" void PQclear(PGresult* res)
{
    static auto* const own = lazyFunction<decltype(PQclear)>(libpq(), "PQclear");
    own(res);
}

// Counted before the call, so an attempt that fails or throws is still counted.
extern "C" PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expand_dbname)
{
    static auto* const own = lazyFunction<decltype(PQconnectdbParams)>(libpq(), "PQconnectdbParams");
    ++g_connections;
    return own(keywords, values, expand_dbname);
}

extern "C" void PQconninfoFree(PQconninfoOption* connOptions)
{
    static auto* const own = lazyFunction<decltype(PQconninfoFree)>(libpq(), "PQconninfoFree");
    own(connOptions);
}

extern "C" PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg)
{
    static auto* const own = lazyFunction<decltype(PQconninfoParse)>(libpq(), "PQconninfoParse");
    return own(conninfo, errmsg);
}

extern "C" char* PQdb(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQdb)>(libpq(), "PQdb");
    return own(conn);
}

extern "C" char* PQerrorMessage(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQerrorMessage)>(libpq(), "PQerrorMessage");
    return own(conn);
}

// One round trip per call, even when the string holds several statements.
extern "C" PGresult* PQexec(PGconn* conn, const char* query)
{
    static auto* const own = lazyFunction<decltype(PQexec)>(libpq(), "PQexec");
    ++g_roundTrips;
    return own(conn, query);
}

// Parameters travel beside the statement, still one round trip.
extern "C" PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static auto* const own = lazyFunction<decltype(PQexecParams)>(libpq(), "PQexecParams");
    ++g_roundTrips;
    return own(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

// Runs a statement prepared earlier on the same connection; preparing was its own trip.
extern "C" PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static auto* const own = lazyFunction<decltype(PQexecPrepared)>(libpq(), "PQexecPrepared");
    ++g_roundTrips;
    return own(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

// Closes the connection; nothing is counted.
extern "C" void PQfinish(PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQfinish)>(libpq(), "PQfinish");
    own(conn);
}

extern "C" char* PQcmdTuples(PGresult* res)
{
    static auto* const own = lazyFunction<decltype(PQcmdTuples)>(libpq(), "PQcmdTuples");
    return own(res);
}

// The result accessors read what libpq already holds, so none of them counts a trip.
extern "C" int PQgetisnull(const PGresult* res, int tup_num, int field_num)
{
    static auto* const own = lazyFunction<decltype(PQgetisnull)>(libpq(), "PQgetisnull");
    return own(res, tup_num, field_num);
}

extern "C" int PQgetlength(const PGresult* res, int tup_num, int field_num)
{
    static auto* const own = lazyFunction<decltype(PQgetlength)>(libpq(), "PQgetlength");
    return own(res, tup_num, field_num);
}

extern "C" char* PQgetvalue(const PGresult* res, int tup_num, int field_num)
{
    static auto* const own = lazyFunction<decltype(PQgetvalue)>(libpq(), "PQgetvalue");
    return own(res, tup_num, field_num);
}

extern "C" char* PQhost(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQhost)>(libpq(), "PQhost");
    return own(conn);
}

// The event procedure calls hang data of the program's own on a connection; they talk to no
// server.
extern "C" void* PQinstanceData(const PGconn* conn, PGEventProc proc)
{
    static auto* const own = lazyFunction<decltype(PQinstanceData)>(libpq(), "PQinstanceData");
    return own(conn, proc);
}

extern "C" int PQnfields(const PGresult* res)
{
    static auto* const own = lazyFunction<decltype(PQnfields)>(libpq(), "PQnfields");
    return own(res);
}

extern "C" int PQntuples(const PGresult* res)
{
    static auto* const own = lazyFunction<decltype(PQntuples)>(libpq(), "PQntuples");
    return own(res);
}

extern "C" char* PQpass(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQpass)>(libpq(), "PQpass");
    return own(conn);
}

extern "C" char* PQport(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQport)>(libpq(), "PQport");
    return own(conn);
}

// Preparing is a round trip of its own, apart from each execution.
extern "C" PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    static auto* const own = lazyFunction<decltype(PQprepare)>(libpq(), "PQprepare");
    ++g_roundTrips;
    return own(conn, stmtName, query, nParams, paramTypes);
}

extern "C" int PQregisterEventProc(PGconn* conn, PGEventProc proc, const char* name, void* passThrough)
{
    static auto* const own = lazyFunction<decltype(PQregisterEventProc)>(libpq(), "PQregisterEventProc");
    return own(conn, proc, name, passThrough);
}

extern "C" char* PQresultErrorField(const PGresult* res, int fieldcode)
{
    static auto* const own = lazyFunction<decltype(PQresultErrorField)>(libpq(), "PQresultErrorField");
    return own(res, fieldcode);
}

extern "C" ExecStatusType PQresultStatus(const PGresult* res)
{
    static auto* const own = lazyFunction<decltype(PQresultStatus)>(libpq(), "PQresultStatus");
    return own(res);
}

extern "C" int PQsetInstanceData(PGconn* conn, PGEventProc proc, void* data)
{
    static auto* const own = lazyFunction<decltype(PQsetInstanceData)>(libpq(), "PQsetInstanceData");
    return own(conn, proc, data);
}

// Notices from the server go to the given processor instead of libpq's default.
extern "C" PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg)
{
    static auto* const own = lazyFunction<decltype(PQsetNoticeProcessor)>(libpq(), "PQsetNoticeProcessor");
    return own(conn, proc, arg);
}

extern "C" char* PQuser(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQuser)>(libpq(), "PQuser");
    return own(conn);
}

// PQstatus and PQtransactionStatus read state libpq keeps locally; the pool uses them to pass over
// lost connections and ones inside a transaction.
extern "C" ConnStatusType PQstatus(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQstatus)>(libpq(), "PQstatus");
    return own(conn);
}

extern "C" PGTransactionStatusType PQtransactionStatus(const PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQtransactionStatus)>(libpq(), "PQtransactionStatus");
    return own(conn);
}


// Entering and leaving pipeline mode are not counted.
extern "C" int PQenterPipelineMode(PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQenterPipelineMode)>(libpq(), "PQenterPipelineMode");
    return own(conn);
}

extern "C" int PQexitPipelineMode(PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQexitPipelineMode)>(libpq(), "PQexitPipelineMode");
    return own(conn);
}

// Not counted here: the trip of a pipeline is counted once at PQpipelineSync, so three queued
// statements and a sync count as one.
extern "C" int PQsendPrepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    static auto* const own = lazyFunction<decltype(PQsendPrepare)>(libpq(), "PQsendPrepare");
    return own(conn, stmtName, query, nParams, paramTypes);
}

extern "C" int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static auto* const own = lazyFunction<decltype(PQsendQueryParams)>(libpq(), "PQsendQueryParams");
    return own(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

extern "C" int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static auto* const own = lazyFunction<decltype(PQsendQueryPrepared)>(libpq(), "PQsendQueryPrepared");
    return own(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

// What was queued goes to the server here, and the answers come back together: one round trip.
extern "C" int PQpipelineSync(PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQpipelineSync)>(libpq(), "PQpipelineSync");
    ++g_roundTrips;
    return own(conn);
}

// Fetches answers already asked for, so it counts nothing.
extern "C" PGresult* PQgetResult(PGconn* conn)
{
    static auto* const own = lazyFunction<decltype(PQgetResult)>(libpq(), "PQgetResult");
    return own(conn);
}
