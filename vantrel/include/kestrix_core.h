#pragma once
/* The C interface of the native core. Filled in by the core's own work. */
