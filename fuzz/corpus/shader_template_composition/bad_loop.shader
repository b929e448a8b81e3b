[vertex]
#if a
#light I
#endif
