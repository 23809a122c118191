#pragma once

// Every text encoding at once, for the callers that need several.
#include "text/base64.h"
#include "text/code_pages.h"
#include "text/percent_encoding.h"
