// Fixed-width integer names used throughout the engine and its records.
#ifndef IMSDK_COMMON_IMTYPES_H
#define IMSDK_COMMON_IMTYPES_H

#include <cstdint>

typedef int64_t int64;
typedef int32_t int32;
typedef int16_t int16;
typedef int8_t int8;
typedef uint8_t uint8;

#endif
