/*
 * Holds the default service domain, constant-initialized and so readable during static
 * initialization.
 */
#include "Classes/Core/REST/OVServiceDomain.h"

const char* const kDomainName = "orvane.example";
