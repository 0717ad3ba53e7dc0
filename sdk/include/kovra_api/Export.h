#pragma once

// Symbols of the library that applications and extension modules link against.
#define KOVRA_API __attribute__((visibility("default")))
