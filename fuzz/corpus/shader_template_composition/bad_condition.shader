junk[fragment]#if 1 2
#endif
[vertex]#elif
