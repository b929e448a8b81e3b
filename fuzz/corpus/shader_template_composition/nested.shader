[vertex]
#light <I>
#light <J>
<I><J> / 0
#if x / 0
#endif
#endlight
#endlight
#ifdef
