// The pseudo-locale catalogue generated from English at build time.
declare module 'virtual:zz-pseudo-catalogue' {
  const catalogue: Record<string, string>;
  export default catalogue;
}
