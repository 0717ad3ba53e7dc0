#pragma once

// What the module exports: its classes, the enumerations' operators and its data.
#define KOVRA_EXT_API __attribute__((visibility("default")))
