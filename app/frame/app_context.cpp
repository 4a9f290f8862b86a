#include "app/frame/app_context.h"

tq_app_context& tq_app() {
    static tq_app_context context;
    return context;
}
