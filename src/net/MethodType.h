#pragma once

// The HTTP method of a request.
enum class MethodType { GET = 0, POST = 1 };
