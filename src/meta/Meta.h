#pragma once
// Everything of the meta model at once.
#include "DictionarySql.h"
#include "FieldNaming.h"
#include "MetaColumn.h"
#include "MetaObject.h"
#include "MetaPath.h"
#include "MetaRow.h"
#include "MetaTable.h"
#include "ResultIDs.h"
#include "SqlText.h"
