/*
 * Registers the field classes first, then the source, ADO and DBTables component classes in one
 * call.
 */
#include "host/data/DataRegistration.h"

#include "host/data/ADODB.h"
#include "host/data/DBTables.h"
#include "host/data/DataSet.h"
#include "host/data/DataSource.h"
#include "host/data/FieldClasses.h"

namespace velmora {

void RegisterDataClasses()
{
    // Field classes go in through their own registration routine, not this list.
    RegisterFieldClasses();
    RegisterClasses({TDataSource::StaticClass(), TADOConnection::StaticClass(), TADODataSet::StaticClass(),
                     TADOQuery::StaticClass(), TADOTable::StaticClass(), TADOCommand::StaticClass(),
                     TDatabase::StaticClass(), TSession::StaticClass(), TTable::StaticClass(), TQuery::StaticClass()});
}

} // namespace velmora
