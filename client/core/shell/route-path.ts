// A route's path, written once: its pattern ("/armateur/bateaux/:id") for the route table, the
// help entries and the navigation, and `to(...)` building a URL from it with each parameter
// URL-encoded. Every subsystem keeps its paths in its own `paths.ts`.

type ParamNames<P extends string> = P extends `${string}:${infer Name}/${infer Rest}`
  ? Name | ParamNames<`/${Rest}`>
  : P extends `${string}:${infer Name}`
    ? Name
    : never;

export type RouteParams<P extends string> = Record<ParamNames<P>, string>;

export interface RoutePath<P extends string> {
  readonly pattern: P;
  /** The URL of the route; parameters fill the path in the order of the pattern. */
  to(...params: ParamNames<P> extends never ? [] : [RouteParams<P>]): string;
}

export function routePath<P extends string>(pattern: P): RoutePath<P> {
  return {
    pattern,
    to(...args) {
      const params = (args[0] ?? {}) as Record<string, string>;
      return pattern.replace(/:([A-Za-z]\w*)/g, (_, name: string) => {
        const value = params[name];
        if (value === undefined || value === '') throw new Error(`${pattern}: no value for :${name}`);
        return encodeURIComponent(value);
      });
    },
  };
}
