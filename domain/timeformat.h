#pragma once

#include <QString>

// "mm:ss" for a countdown; minutes are not capped (3600 gives "60:00").
QString secToMinSec(int seconds);

// A total scaled down by 100, truncating toward zero.
int totalConclusion(int value);
