/*
 * Defines the class record that links tsqlmasterparamsdatalink to its base class.
 */
#include "db/sqlmasterparamsdatalink.hpp"

const classinfo tsqlmasterparamsdatalink::classinfo_{"tsqlmasterparamsdatalink",
                                                     &TMasterParamsDataLink::classinfo_};
