// The file layer's parts that only POSIX systems have (files.h is what every
// system has).
#pragma once

// The locale whose character set the system's names are in, instead of the
// environment's, looked up at the first conversion ("" the environment's).
void setNameLocale(const char* locale);
