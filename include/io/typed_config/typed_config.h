#pragma once
// The typed configuration: files with sections, definitions, templates,
// keys and includes; typed values and groups; data cells and their binary
// records.

#include "io/typed_config/config_file.h"
#include "io/typed_config/data_cell.h"
#include "io/typed_config/data_element.h"
#include "io/typed_config/data_node.h"
#include "io/typed_config/data_types.h"
#include "io/typed_config/group_node.h"
