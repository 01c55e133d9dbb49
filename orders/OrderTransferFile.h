#pragma once

// The order transfer file: its line layout and value forms, the writer that
// stages an order, the reader that takes one in, and the staging between.
#include "orders/OrderTransferFormat.h"
#include "orders/OrderTransferReader.h"
#include "orders/OrderTransferWriter.h"
#include "orders/TransferStaging.h"
